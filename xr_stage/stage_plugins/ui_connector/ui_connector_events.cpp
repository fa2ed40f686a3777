// handle_events: what the UI asks of the renderer, one ServerMessage at a time.

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/time/time.h"
#include "shared/ar_driver_utils/data/glass_state_persistent.h"
#include "shared/common_kox/console.h"
#include "shared/ipc_messages/client_message.h"
#include "shared/ipc_messages/server_message.h"
#include "shared/persistent_store/persistent.h"
#include "xr_stage/data/app_settings.h"
#include "xr_stage/data/app_triggers.h"
#include "xr_stage/data/basic_mode_curvature.h"
#include "xr_stage/data/basic_mode_gap.h"
#include "xr_stage/data/hotkey_event.h"
#include "xr_stage/data/remote_camera_input.h"
#include "xr_stage/data/remote_keyboard_input.h"
#include "xr_stage/stage_plugins/rendering_window_manager/camera_fov.h"
#include "xr_stage/stage_plugins/ui_connector/log.h"
#include "xr_stage/stage_plugins/ui_connector/ui_connector.h"

namespace xr_stage::stage_plugins::ui_connector {
namespace {

using engine::ecs::World;
using ipc_messages::ClientMessage;
using ipc_messages::ServerMessage;
namespace sm = ipc_messages::server_message;
using ar_driver_utils::data::GlassStatePersistent;
using GlassState = persistent_store::Persistent<GlassStatePersistent>;
using Settings = persistent_store::Persistent<data::AppSettings>;

// The field of view a reset goes back to, in degrees: the settings' own default.
const float kDefaultCameraFov = data::AppSettings{}.camera_fov_angle;

// Raised first to 0, then lowered to 1, so NaN stays NaN as the grid expects.
float clamp_curvature(float value) {
  if (value < 0.0f) value = 0.0f;
  if (value > 1.0f) value = 1.0f;
  return value;
}

// Not negative; NaN becomes 0.
float clamp_gap(float value) { return value > 0.0f ? value : 0.0f; }

// The glasses state of the connected glasses, when there are some and it was read.
GlassState* glass_state(World& world) {
  auto* state = world.get_resource_mut<GlassState>();
  return state && state->is_loaded() ? state : nullptr;
}

struct Dispatch {
  World& world;

  void operator()(const sm::Ping&) const {
    world.write_message(ClientMessage(ipc_messages::client_message::Pong{}));
  }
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
    common_kox::print_line("Server requested calibration");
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
    if (const auto& fov = m.update.camera_fov) {
      if (rendering_window_manager::usable_camera_fov(*fov)) {
        world.trigger(data::UpdateCameraFovTrigger{*fov});
      } else {
        log()->warn("camera field of view {} refused: it must lie between {} and {} degrees", *fov,
                    rendering_window_manager::kMinCameraFov,
                    rendering_window_manager::kMaxCameraFov);
      }
    }
    auto* state = glass_state(world);
    if (!state || !m.update.glass_state) return;
    // The file keeps what the UI sent; only the copy in memory gets the default axis pairs. It
    // is written once this frame's messages are handled.
    state->get_mut() = *m.update.glass_state;
    state->mark_changed(*m.update.glass_state);
    state->get_mut().ensure_default_axis_pairs();
  }
  void operator()(const sm::SyncGlassesSettings&) const {
    rendering_window_manager::send_glasses_settings_changed(
        world);  // nothing without loaded glasses state
  }
  void operator()(const sm::ResetGlassesSettings&) const {
    // The field-of-view observer stores and saves the angle itself; it must see the old one to
    // keep the panels' distances in proportion. Without an observer (server mode) it is stored
    // here.
    world.trigger(data::UpdateCameraFovTrigger{kDefaultCameraFov});
    auto* settings = world.get_resource_mut<Settings>();
    if (settings && settings->is_loaded() &&
        settings->get().camera_fov_angle != kDefaultCameraFov) {
      settings->get_mut().camera_fov_angle = kDefaultCameraFov;
      settings->mark_changed();
    }
    auto* state = glass_state(world);
    if (!state) return;
    GlassStatePersistent reset = state->get();
    reset.reset_keeping_name();
    state->get_mut() = reset;
    state->mark_changed();
    ar_driver_utils::GlassesSettingsUpdate update;
    update.camera_fov = kDefaultCameraFov;
    update.glass_state = std::move(reset);
    world.write_message(
        ClientMessage(ipc_messages::client_message::GlassesSettingsChanged{update}));
  }
  void operator()(const sm::KeyboardInput& m) const {
    data::parse_remote_key(world.resource_mut<data::RemoteKeyboardInput>(), m.key, m.pressed);
  }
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

void save_changed_settings(World& world) {
  auto* glasses = glass_state(world);
  auto* settings = world.get_resource_mut<Settings>();
  const bool waiting = (glasses && glasses->has_unsaved_change()) ||
                       (settings && settings->is_loaded() && settings->has_unsaved_change());
  if (!waiting) return;
  auto& saves = world.resource_mut<SettingsSaves>();
  const auto now = std::chrono::steady_clock::now();
  if (saves.failed_at && now - *saves.failed_at < saves.retry_after) return;
  // A failed save keeps its change waiting; it is tried again later, not dropped.
  bool failed = false;
  if (glasses) failed |= !glasses->save_changes();
  if (settings && settings->is_loaded()) failed |= !settings->save_changes();
  saves.failed_at = failed ? std::optional(now) : std::nullopt;
}

}  // namespace xr_stage::stage_plugins::ui_connector
