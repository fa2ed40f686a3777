#include "engine/input/input_plugin.h"

namespace engine::input {
namespace {

// Key and button states: the "just" marks of the last frame go, then this frame's messages apply.
void apply_buttons(ecs::World& world) {
  auto& keys = world.resource_mut<ButtonInput<KeyCode>>();
  keys.clear();
  for (const KeyboardInput& k : world.read_messages<KeyboardInput>()) {
    if (k.state == ButtonState::Pressed) {
      keys.press(k.key_code);
    } else {
      keys.release(k.key_code);
    }
  }
  if (!world.read_messages<KeyboardFocusLost>().empty()) keys.release_all();

  auto& buttons = world.resource_mut<ButtonInput<MouseButton>>();
  buttons.clear();
  for (const MouseButtonInput& b : world.read_messages<MouseButtonInput>()) {
    if (b.state == ButtonState::Pressed) {
      buttons.press(b.button);
    } else {
      buttons.release(b.button);
    }
  }
}

// Motion and scroll sums of this frame.
void accumulate_mouse(ecs::World& world) {
  auto& motion = world.resource_mut<AccumulatedMouseMotion>();
  motion.delta = glm::vec2(0.0f);
  for (const MouseMotion& m : world.read_messages<MouseMotion>()) motion.delta += m.delta;

  auto& scroll = world.resource_mut<AccumulatedMouseScroll>();
  scroll = AccumulatedMouseScroll{};
  for (const MouseWheel& w : world.read_messages<MouseWheel>()) {
    glm::vec2 step(w.x, w.y);
    if (w.unit != scroll.unit) {
      // Mixed units: everything in pixels, the lines so far converted.
      if (scroll.unit == MouseScrollUnit::Line) scroll.delta *= pixels_per_line;
      if (w.unit == MouseScrollUnit::Line) step *= pixels_per_line;
      scroll.unit = MouseScrollUnit::Pixel;
    }
    scroll.delta += step;
  }
}

}  // namespace

void apply_input(ecs::World& world) {
  apply_buttons(world);
  accumulate_mouse(world);
}

void InputPlugin::build(app::App& app) {
  app.add_message<KeyboardInput>()
      .add_message<KeyboardFocusLost>()
      .add_message<MouseButtonInput>()
      .add_message<MouseMotion>()
      .add_message<MouseWheel>()
      .add_message<PinchGesture>()
      .init_resource<ButtonInput<KeyCode>>()
      .init_resource<ButtonInput<MouseButton>>()
      .init_resource<AccumulatedMouseMotion>()
      .init_resource<AccumulatedMouseScroll>()
      .add_systems(app::PreUpdate, app::system(apply_input).named(input_system_name));
}

}  // namespace engine::input
