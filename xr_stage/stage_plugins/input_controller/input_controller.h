#pragma once
// InputControllerPlugin: keyboard and mouse move the AR-space camera and a grabbed panel, bend
// panels, start calibration or display sync from their key bindings, and feed the UI's remote
// keys into the keyboard state. Every system waits while `should_block_input` holds.

#include "engine/app/app.h"
#include "engine/ecs/world.h"
#include "xr_stage/stage_plugins/input_controller/input_controllable_entity.h"
#include "xr_stage/stage_plugins/input_controller/input_gate.h"

namespace xr_stage::stage_plugins::input_controller {

class InputControllerPlugin : public engine::app::Plugin {
 public:
  void build(engine::app::App& app) override;
};

/// Update: walks and turns the camera, or moves, pushes and turns the grabbed panel.
void run_input_controller(engine::ecs::World& world);

/// Update: the curvature keys bend the basic-mode grid or the grabbed panel.
void update_curvature(engine::ecs::World& world);

/// Update: the calibration and display-sync key bindings.
void input_controller_listener(engine::ecs::World& world);

/// Update: the UI's remote key events enter the keyboard state; when the UI link drops, the keys
/// it held are released.
void apply_remote_keyboard_input(engine::ecs::World& world);

/// One curvature step of `delta` (±0.1). Past an end it wraps to the other end, but only beyond
/// a small tolerance, so that ten steps of 0.1 reach exactly 1 and 0 despite float rounding.
float step_curvature(float curvature, float delta);

}  // namespace xr_stage::stage_plugins::input_controller
