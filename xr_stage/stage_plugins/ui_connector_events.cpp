// handle_events: what the UI asks of the renderer, one ServerMessage at a time.

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/time/time.h"
#include "shared/common_kox/logging/logging.h"
#include "shared/ipc_messages/client_message.h"
#include "shared/ipc_messages/server_message.h"
#include "xr_stage/data/app_triggers.h"
#include "xr_stage/data/basic_mode_curvature.h"
#include "xr_stage/data/basic_mode_gap.h"
#include "xr_stage/data/hotkey_event.h"
#include "xr_stage/data/remote_camera_input.h"
#include "xr_stage/stage_plugins/ui_connector.h"

namespace xr_stage::stage_plugins {
namespace {

using engine::ecs::World;
using ipc_messages::ClientMessage;
using ipc_messages::ServerMessage;
namespace sm = ipc_messages::server_message;

auto& log() {
  static auto logger = common_kox::logging::logger("xr_stage::stage_plugins::ui_connector");
  return logger;
}

// Raised first to 0, then lowered to 1, so NaN stays NaN as the grid expects.
float clamp_curvature(float value) {
  if (value < 0.0f) value = 0.0f;
  if (value > 1.0f) value = 1.0f;
  return value;
}

// Not negative; NaN becomes 0.
float clamp_gap(float value) { return value > 0.0f ? value : 0.0f; }

struct Dispatch {
  World& world;

  void operator()(const sm::Ping&) const { world.write_message(ClientMessage(ipc_messages::client_message::Pong{})); }
  void operator()(const sm::Pong&) const {}
  void operator()(const sm::Exit&) const { world.write_message(engine::app::AppExit::success()); }
  void operator()(const sm::MoveMouseToRiRidid&) const {
    world.write_message(data::HotKeyEvent{common_kox::data::HotKeyAction::BackToRiRidid});
  }
  void operator()(const sm::Activate& m) const {
    world.trigger(data::ActivateMonitorTrigger{{m.window}});
  }
  void operator()(const sm::Deactivate& m) const {
    world.trigger(data::DeactivateMonitorTrigger{m.window});
  }
  void operator()(const sm::ShowPopup& m) const {
    world.trigger(data::ShowPopupTrigger{m.text, data::PopupKind::Bottom});
  }
  void operator()(const sm::StartCalibration&) const {
    log()->info("Server requested calibration");
    world.write_message(
        ar_driver_utils::FusionCommand(ar_driver_utils::fusion_command::StartCalibration{}));
  }
  void operator()(const sm::GlassesCommand& m) const { world.write_message(m.command); }
  void operator()(const sm::HotKeyAction& m) const {
    world.write_message(data::HotKeyEvent{m.action});
  }
  void operator()(const sm::CameraMoveInput& m) const {
    const auto* time = world.get_resource<engine::time::Time>();
    auto& input = world.resource_mut<data::RemoteCameraInput>();
    input.direction = {m.x, m.y, m.z};
    input.received_at = time ? static_cast<float>(time->elapsed_secs()) : 0.0f;
  }
  void operator()(const sm::ZoomOutCamera&) const { world.trigger(data::ZoomOutCameraTrigger{}); }
  void operator()(const sm::SyncDisplayPositions&) const {
    world.trigger(data::SyncDisplayPositionsTrigger{});
  }
  void operator()(const sm::UpdateGlassesSettings& m) const {
    // The glasses part waits for the settings store of the glasses manager.
    if (m.update.camera_fov) world.trigger(data::UpdateCameraFovTrigger{*m.update.camera_fov});
  }
  void operator()(const sm::SyncGlassesSettings&) const {}
  void operator()(const sm::ResetGlassesSettings&) const {}
  void operator()(const sm::KeyboardInput&) const {}
  void operator()(const sm::SetBasicModeCurvature& m) const {
    world.resource_mut<data::BasicModeCurvature>().value = clamp_curvature(m.curvature);
    world.trigger(data::RelayoutBasicModeGridTrigger{});
  }
  void operator()(const sm::SetBasicModeGap& m) const {
    world.resource_mut<data::BasicModeGap>().value = clamp_gap(m.gap);
    world.trigger(data::RelayoutBasicModeGridTrigger{});
  }
};

}  // namespace

void handle_events(World& world) {
  std::vector<ServerMessage> messages;
  for (const auto& message : world.read_messages<ServerMessage>()) messages.push_back(message);
  for (const auto& message : messages) {
    std::visit(Dispatch{world}, static_cast<const ServerMessage::variant&>(message));
  }
}

}  // namespace xr_stage::stage_plugins
