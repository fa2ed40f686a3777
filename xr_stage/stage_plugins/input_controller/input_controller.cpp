#include "xr_stage/stage_plugins/input_controller/input_controller.h"

#include <algorithm>

#include "engine/input/button_input.h"
#include "engine/input/key_code.h"
#include "shared/ar_driver_utils/events.h"
#include "shared/common_kox/console.h"
#include "shared/persistent_store/persistent.h"
#include "xr_stage/data/app_triggers.h"
#include "xr_stage/data/input_controller.h"
#include "xr_stage/data/remote_keyboard_input.h"
#include "xr_stage/stage_plugins/ui_connector/ui_connector.h"

namespace xr_stage::stage_plugins::input_controller {
namespace {

using engine::ecs::World;
using engine::input::ButtonInput;
using engine::input::KeyCode;
using persistent_store::Persistent;

constexpr std::string_view kStartingCalibration = "Starting calibration";
constexpr std::string_view kSyncingDisplays = "Syncing displays positions";
// How far past an end a stepped curvature may land and still count as that end.
constexpr float kCurvatureTolerance = 1e-4f;

// Whether the UI link was up when this system last looked.
struct LinkWasUp {
  bool value = false;
};

}  // namespace

void InputControllerPlugin::build(engine::app::App& app) {
  app.add_systems(engine::app::Update,
                  engine::app::system(apply_remote_keyboard_input).run_if(input_allowed),
                  engine::app::system(run_input_controller).run_if(keys_or_pointer_allowed),
                  engine::app::system(update_curvature).run_if(input_allowed),
                  engine::app::system(input_controller_listener).run_if(input_allowed));
}

float step_curvature(float curvature, float delta) {
  const float c = curvature + delta;
  if (c > 1.0f + kCurvatureTolerance) return 0.0f;
  if (c < -kCurvatureTolerance) return 1.0f;
  return std::clamp(c, 0.0f, 1.0f);
}

void input_controller_listener(World& world) {
  const auto* bindings = world.get_resource<Persistent<data::InputController>>();
  const auto* keys = world.get_resource<ButtonInput<KeyCode>>();
  if (!bindings || !keys) return;
  const auto& map = bindings->get().key_bindings;
  if (data::bindings_pressed(map, data::InputControllerAction::StartCalibration, *keys)) {
    common_kox::print_line(kStartingCalibration);
    world.write_message(
        ar_driver_utils::FusionCommand{ar_driver_utils::fusion_command::StartCalibration{}});
  }
  if (data::bindings_pressed(map, data::InputControllerAction::SyncDisplaysPositions, *keys)) {
    common_kox::print_line(kSyncingDisplays);
    world.trigger(data::SyncDisplayPositionsTrigger{});
  }
}

void apply_remote_keyboard_input(World& world) {
  auto* remote = world.get_resource_mut<data::RemoteKeyboardInput>();
  auto* keys = world.get_resource_mut<ButtonInput<KeyCode>>();
  if (!remote || !keys) return;
  // The UI sends no releases while the link is down: a key it held would stay down for good.
  if (const auto* socket = world.get_resource<ui_connector::LocalSocket>();
      socket && socket->link) {
    auto& was_up = world.local<LinkWasUp>();
    const bool up = socket->link->connected();
    if (was_up.value && !up) data::release_held_remote_keys(*remote);
    was_up.value = up;
  }
  data::apply_remote_keyboard_input(*remote, *keys);
}

}  // namespace xr_stage::stage_plugins::input_controller
