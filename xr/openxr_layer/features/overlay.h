#pragma once
// Overlay sessions (XR_EXTX_overlay): with the extension enabled, session creation carries one
// overlay structure filled from OxrOverlaySettings, and the main session's visibility events
// become OxrOverlaySessionMessage.

#include <cstdint>

#include "engine/app/app.h"

namespace openxr_layer {

struct OxrOverlaySettings {
  std::uint64_t create_flags = 0;
  std::uint32_t session_layers_placement = 0;
};

struct OxrOverlaySessionMessage {
  bool visible = false;
  std::uint64_t flags = 0;
};

class OxrOverlayPlugin : public engine::app::Plugin {
 public:
  void build(engine::app::App& app) override;
};

/// Puts the overlay structure into the session-create chain, once: a chain that already holds
/// one is left as it is.
void add_overlay_info_to_chain(engine::ecs::World& world);

}  // namespace openxr_layer
