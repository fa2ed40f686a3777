#pragma once
// Event polling: poll_events drains the runtime's event queue once a frame (XrFirst, Poll) and
// offers every event, in order, to each registered handler before polling the next.

#include <functional>
#include <vector>

#include "engine/app/app.h"
#include "xr/openxr_layer/openxr.h"

namespace openxr_layer {

/// A polled event: its structure type and the raw structure, valid while the handler runs.
struct OxrEventIn {
  XrStructureType type;
  const XrEventDataBaseHeader* event;
  template <class T>
  const T& as() const {
    return *reinterpret_cast<const T*>(event);
  }
};

using OxrEventHandler = std::function<void(engine::ecs::World&, const OxrEventIn&)>;

/// The handlers, in registration order.
struct OxrEventHandlers {
  std::vector<OxrEventHandler> handlers;
};

/// Registers a handler (from a plugin's build).
void add_oxr_event_handler(engine::app::App& app, OxrEventHandler handler);

class OxrEventsPlugin : public engine::app::Plugin {
 public:
  void build(engine::app::App& app) override;
};

/// Drains the queue; a failed poll stops polling for good (logged once).
void poll_events(engine::ecs::World& world);

}  // namespace openxr_layer
