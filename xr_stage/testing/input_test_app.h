#pragma once
// A headless AR space for the input tests: frames of 100 ms, an 800 × 600 primary window, the
// camera at (0, 0, 5) looking along −z with a 90° field of view, the key bindings in a private
// folder, and helpers that feed one frame's keys, buttons, motion and wheel.

#include <chrono>
#include <initializer_list>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/input/input_plugin.h"
#include "engine/render/camera.h"
#include "engine/time/time.h"
#include "engine/transform/transform.h"
#include "shared/persistent_store/persistent_store.h"
#include "xr_stage/data/app_state.h"
#include "xr_stage/data/glass_state_runtime.h"
#include "xr_stage/data/hotkey_event.h"
#include "xr_stage/data/input_controller.h"
#include "xr_stage/data/remote_camera_input.h"
#include "xr_stage/data/remote_keyboard_input.h"
#include "xr_stage/stage_plugins/input_controller/input_controllable_entity.h"
#include "xr_stage/testing/stage_test_app.h"

namespace xr_stage::testing {

/// Every coordinate within 1e-4 of the expected one.
inline void expect_near(glm::vec3 actual, glm::vec3 expected, const std::string& what = {}) {
  constexpr float kEps = 1e-4f;
  EXPECT_NEAR(actual.x, expected.x, kEps) << what;
  EXPECT_NEAR(actual.y, expected.y, kEps) << what;
  EXPECT_NEAR(actual.z, expected.z, kEps) << what;
}

class InputTestApp : public StageTestApp {
 public:
  using KeyCode = engine::input::KeyCode;
  using MouseButton = engine::input::MouseButton;
  static constexpr float kFrame = 0.1f;  // seconds

  InputTestApp() {
    step_time_by(std::chrono::milliseconds(100));
    app.add_plugins(engine::input::InputPlugin{});
    world().insert_resource(data::AppState{});
    world().insert_resource(data::AppCursorLockState{});
    world().insert_resource(data::WindowHandleDragState{});
    world().insert_resource(data::GlassStateRuntime{});
    world().insert_resource(data::RemoteCameraInput{});
    world().insert_resource(data::RemoteKeyboardInput{});
    world().insert_resource(persistent_store::init_persistent(
        folder.path().string(), data::kInputControllerResourceName, data::InputController{}));
    world().add_message<data::HotKeyEvent>();
    world().add_message<data::ForceRecenterEvent>();

    window = spawn_window(800, 600);
    camera = world().spawn(camera_of(800, 600), engine::render::Camera3d{},
                           perspective(800, 600, 3.1415927f / 2),
                           engine::transform::Transform::from_xyz(0, 0, 5),
                           stage_plugins::input_controller::InputControllableEntity{});
    world().resource_mut<data::AppState>().camera_entity = camera;
  }

  engine::transform::Transform& transform(engine::ecs::Entity e) {
    return *world().get_mut<engine::transform::Transform>(e);
  }
  data::InputController& bindings() {
    return world().resource_mut<persistent_store::Persistent<data::InputController>>().get_mut();
  }

  void press(std::initializer_list<KeyCode> keys) {
    send_keys(keys, engine::input::ButtonState::Pressed);
  }
  void release(std::initializer_list<KeyCode> keys) {
    send_keys(keys, engine::input::ButtonState::Released);
  }
  void press(MouseButton b) { send_button(b, engine::input::ButtonState::Pressed); }
  void release(MouseButton b) { send_button(b, engine::input::ButtonState::Released); }
  void move_mouse(glm::vec2 delta) { world().write_message(engine::input::MouseMotion{delta}); }
  void scroll(float lines) {
    world().write_message(
        engine::input::MouseWheel{engine::input::MouseScrollUnit::Line, 0, lines});
  }
  engine::ecs::Entity window;
  engine::ecs::Entity camera;

 private:
  void send_keys(std::initializer_list<KeyCode> keys, engine::input::ButtonState state) {
    for (const auto k : keys) world().write_message(engine::input::KeyboardInput{k, state});
  }
  void send_button(MouseButton b, engine::input::ButtonState state) {
    world().write_message(engine::input::MouseButtonInput{b, state});
  }
};

}  // namespace xr_stage::testing
