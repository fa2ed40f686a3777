#include "xr_stage/ar_server_plugins/server_glasses_manager.h"

#include <cmath>
#include <filesystem>

#include <fmt/format.h>

#include "engine/time/time.h"
#include "glasses/ar_bridge/native.h"
#include "glasses/ar_bridge/orientation_math.h"
#include "shared/ar_driver_utils/data/glass_state_persistent.h"
#include "shared/common_kox/console.h"
#include "shared/common_kox/json/debug_text.h"
#include "shared/common_kox/storage_manager.h"
#include "shared/ipc_messages/client_message.h"
#include "xr_stage/ar_server_plugins/log.h"
#include "xr_stage/data/cli_command.h"
#include "xr_stage/data/glass_setting_apply_gate.h"
#include "xr_stage/stage_plugins/glasses_manager.h"

namespace xr_stage::ar_server_plugins {
namespace {

namespace ev = ar_driver_utils::fusion_event;
namespace cmd = ar_driver_utils::fusion_command;
using ar_driver_utils::FusionCommand;
using ar_driver_utils::FusionEvent;
using ar_driver_utils::data::GlassStatePersistent;
using data::GlassSettingApplyGate;
using engine::ecs::World;
using GlassState = persistent_store::Persistent<GlassStatePersistent>;

double now_secs(World& world) {
  const auto* time = world.get_resource<engine::time::Time>();
  return time ? time->elapsed_secs() : 0.0;
}

// The orientation the pose outputs send: the user's axis mapping applied, identity while paused.
std::array<float, 4> adjusted(const std::array<float, 4>& xyzw, const GlassStatePersistent& state) {
  if (state.pause_3dof) return {0.0f, 0.0f, 0.0f, 1.0f};
  glm::quat q = ar_bridge::from_xyzw(xyzw);
  const float length = glm::length(q);
  // A quaternion off unit length would give angles that are not numbers.
  if (!(length > 0.0f) || !std::isfinite(length)) return {0.0f, 0.0f, 0.0f, 1.0f};
  q /= length;
  const auto angles = ar_bridge::euler_yxz(q);
  const auto mapped = state.apply_axis_pairs(angles.yaw, angles.pitch, angles.roll);
  const glm::quat out = ar_bridge::from_euler_yxz(mapped.yaw, mapped.pitch, mapped.roll);
  // A huge sensitivity overflows the angles: the outputs get no pose that is not a number.
  if (!std::isfinite(out.x) || !std::isfinite(out.y) || !std::isfinite(out.z) ||
      !std::isfinite(out.w)) {
    return {0.0f, 0.0f, 0.0f, 1.0f};
  }
  return {out.x, out.y, out.z, out.w};
}

void to_ui(World& world, const FusionEvent& event) {
  world.write_message(
      ipc_messages::ClientMessage(ipc_messages::client_message::GlassesFusionEvent{event}));
}

// PreUpdate: commands to the bridge, one due setting, then every event the bridge queued.
void server_glasses_event_system(World& world) {
  auto* bridge = world.get_resource_mut<ar_bridge::ArBridge>();
  auto& gate = world.resource_mut<GlassSettingApplyGate>();
  const double now = now_secs(world);
  std::vector<FusionCommand> commands;
  for (const auto& command : world.read_messages<FusionCommand>()) commands.push_back(command);
  stage_plugins::send_fusion_commands(bridge, gate, std::move(commands), now);
  if (!bridge) return;

  // Insertions and removals wait for the command queue, so the whole batch sees one state.
  bool state_exists = world.has_resource<GlassState>();
  while (auto event = bridge->try_receive_event()) {
    if (const auto* imu = std::get_if<ev::UpdateImu>(&*event)) {
      const auto* state = world.get_resource<GlassState>();
      if (!state) continue;
      world.write_message(
          FusionEvent(ev::UpdateImu{adjusted(imu->orientation, state->get()), imu->position}));
      continue;
    }
    if (const auto* connected = std::get_if<ev::GlassConnected>(&*event)) {
      if (!state_exists) {
        GlassState state = ar_driver_utils::data::load_glass_state(
            connected->name, common_kox::storage_manager::base_storage_directory_or_stop());
        state.get_mut().ensure_default_axis_pairs();
        common_kox::print_line(
            fmt::format("Glasses local state: {}", common_kox::json::debug_text(state.get())));
        world.commands().insert_resource(std::move(state));
        state_exists = true;
      }
    } else if (std::holds_alternative<ev::GlassDisconnected>(*event)) {
      if (state_exists) world.commands().remove_resource<GlassState>();
      state_exists = false;
    } else if (const auto* setting = std::get_if<ev::GlassSetting>(&*event)) {
      gate.record(setting->setting);
      world.write_message(*event);
    } else if (event->is<ev::SupportedGlassSettings>() || event->is<ev::GlassSettingReadFailed>()) {
      world.write_message(*event);
    }
    to_ui(world, *event);
  }
}

// Update: typed commands become fusion commands.
void handle_server_cli_commands(World& world) {
  for (const auto command : world.read_messages<data::CliCommand>()) {
    common_kox::print_line(
        fmt::format("Received CLI command: {}", common_kox::json::debug_text(command)));
    switch (command) {
      case data::CliCommand::Recenter:
        world.write_message(FusionCommand(cmd::Recenter{}));
        break;
      case data::CliCommand::ResetPose:
        world.write_message(FusionCommand(cmd::ResetPose{}));
        break;
      case data::CliCommand::Calibrate:
        world.write_message(FusionCommand(cmd::StartCalibration{}));
        break;
    }
  }
}

}  // namespace

void ServerGlassesManager::build(engine::app::App& app) {
  app.init_resource<GlassSettingApplyGate>();
  app.add_message<FusionCommand>();
  app.add_message<FusionEvent>();
  app.add_message<data::CliCommand>();
  app.add_message<ipc_messages::ClientMessage>();
  app.add_systems(
      engine::app::PreUpdate,
      engine::app::system(server_glasses_event_system).named("server_glasses_event_system"));
  app.add_systems(
      engine::app::Update,
      engine::app::system(handle_server_cli_commands).named("handle_server_cli_commands"));
}

}  // namespace xr_stage::ar_server_plugins
