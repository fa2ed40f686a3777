#pragma once
// UiConnectorPlugin: the link to the UI over its socket. Every `ClientMessage` engine message goes
// to the UI; every `ServerMessage` line from the UI becomes an engine message. It connects only
// when the RiRididArgs resource says "connect-ui" (so that resource is inserted before the app
// runs), tries again every 2 s while the link is down, and queues outgoing messages meanwhile.
// Without "connect-ui" outgoing messages are dropped: nobody would ever read them.

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>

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

/// The UI messages handled in one frame at most; the rest wait in the link, which stops
/// reading while they are many.
inline constexpr std::size_t kMessagesPerFrame = 64;

/// When the settings changed by the UI are written: once a frame however many messages changed
/// them; after a failed save, again once `retry_after` has passed.
struct SettingsSaves {
  std::chrono::steady_clock::duration retry_after = std::chrono::seconds(1);
  std::optional<std::chrono::steady_clock::time_point> failed_at;
};

class UiConnectorPlugin : public engine::app::Plugin {
 public:
  void build(engine::app::App& app) override;
};

/// Update: carries out what the UI asks.
void handle_events(engine::ecs::World& world);
/// Update, after `handle_events`: writes the glasses state and the app settings when they have
/// a change not saved yet.
void save_changed_settings(engine::ecs::World& world);

}  // namespace xr_stage::stage_plugins::ui_connector
