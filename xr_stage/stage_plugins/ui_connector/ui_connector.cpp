#include "xr_stage/stage_plugins/ui_connector/ui_connector.h"

#include "engine/app/frame_demand.h"
#include "engine/time/time.h"
#include "shared/ipc_messages/client_message.h"
#include "shared/ipc_messages/server_message.h"
#include "xr_stage/data/ar_space_args.h"
#include "xr_stage/data/basic_mode_curvature.h"
#include "xr_stage/data/basic_mode_gap.h"
#include "xr_stage/data/hotkey_event.h"
#include "xr_stage/data/remote_camera_input.h"
#include "xr_stage/data/remote_keyboard_input.h"

namespace xr_stage::stage_plugins::ui_connector {
namespace {

using engine::ecs::World;
using ipc_messages::ClientMessage;
using ipc_messages::ServerMessage;

bool is_started_from_server(World& world) {
  const auto* args = world.get_resource<data::RiRididArgs>();
  return args && args->connect_ui;
}

bool socket_is_disconnected(World& world) {
  const auto* socket = world.get_resource<LocalSocket>();
  return socket && !socket->link->active();
}

// Update, while "connect-ui" is set and no attempt runs: every 2 s starts an attempt.
void try_connect_system(World& world) {
  const auto* time = world.get_resource<engine::time::Time>();
  auto& timer = world.resource_mut<ConnectionTimer>();
  timer.elapsed += time ? time->delta_secs() : 0.0f;
  if (timer.elapsed < ConnectionTimer::kPeriod) return;
  // The remainder carries over, as a repeating timer's would.
  while (timer.elapsed >= ConnectionTimer::kPeriod) timer.elapsed -= ConnectionTimer::kPeriod;
  world.resource_mut<LocalSocket>().link->start_attempt();
}

// Update: hands this frame's `ClientMessage`s to the link.
void write_stream(World& world) {
  const bool linked = is_started_from_server(world);
  const auto link = world.resource_mut<LocalSocket>().link;
  for (const auto& message : world.read_messages<ClientMessage>()) {
    if (linked) link->send(message);
  }
}

// Update: the received `ServerMessage`s become engine messages, a bounded number a frame so
// that a flood from the UI never holds up a frame for long.
void listen_stream(World& world) {
  const auto link = world.resource_mut<LocalSocket>().link;
  // A message from the UI wakes a loop that sleeps.
  if (auto& hooked = world.local<const UiLink*>(); hooked != link.get()) {
    hooked = link.get();
    link->on_incoming(engine::app::frame_notifier(world));
  }
  auto messages = link->take_incoming(kMessagesPerFrame);
  // More may wait: the next frame takes them.
  if (messages.size() == kMessagesPerFrame) engine::app::request_next_frame(world);
  for (auto& message : messages) world.write_message(std::move(message));
}

}  // namespace

void UiConnectorPlugin::build(engine::app::App& app) {
  app.init_resource<LocalSocket>();
  app.init_resource<ConnectionTimer>();
  app.init_resource<SettingsSaves>();
  app.add_message<ClientMessage>();
  app.add_message<ServerMessage>();
  app.add_message<engine::app::AppExit>();
  app.add_message<ar_driver_utils::FusionCommand>();
  app.add_message<data::HotKeyEvent>();
  app.init_resource<data::RemoteCameraInput>();
  app.init_resource<data::RemoteKeyboardInput>();
  app.init_resource<data::BasicModeCurvature>();
  app.init_resource<data::BasicModeGap>();
  app.add_systems(engine::app::Update,
                  engine::app::system(try_connect_system)
                      .named("try_connect_system")
                      .run_if(is_started_from_server)
                      .run_if(socket_is_disconnected),
                  engine::app::system(listen_stream).named("listen_stream"),
                  engine::app::system(write_stream).named("write_stream"),
                  engine::app::system(handle_events).named("handle_events"),
                  engine::app::system(save_changed_settings).named("save_changed_settings"));
}

}  // namespace xr_stage::stage_plugins::ui_connector
