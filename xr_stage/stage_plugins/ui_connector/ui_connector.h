#pragma once
// UiConnectorPlugin: the link to the UI over its socket. Every `ClientMessage` engine message goes
// to the UI; every `ServerMessage` line from the UI becomes an engine message. It connects only
// when the RiRididArgs resource says "connect-ui" (so that resource is inserted before the app
// runs), tries again every 2 s while the link is down, and queues outgoing messages meanwhile.
// Without "connect-ui" outgoing messages are dropped: nobody would ever read them.

#include <memory>

#include "engine/app/app.h"
#include "engine/ecs/world.h"
#include "xr_stage/stage_plugins/ui_connector/ui_link.h"

namespace xr_stage::stage_plugins::ui_connector {

/// The engine's handle of the link.
struct LocalSocket {
  std::shared_ptr<UiLink> link = std::make_shared<UiLink>();
};

/// Time towards the next connection attempt; an attempt every `kPeriod` while disconnected.
struct ConnectionTimer {
  static constexpr float kPeriod = 2.0f;  // seconds
  float elapsed = 0.0f;
};

class UiConnectorPlugin : public engine::app::Plugin {
 public:
  void build(engine::app::App& app) override;
};

/// Update: carries out what the UI asks.
void handle_events(engine::ecs::World& world);

}  // namespace xr_stage::stage_plugins::ui_connector
