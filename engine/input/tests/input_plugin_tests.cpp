#include <gtest/gtest.h>

#include "engine/input/input_plugin.h"

namespace engine::input {
namespace {

struct InputApp {
  app::App app;
  InputApp() { app.add_plugins(InputPlugin{}); }
  template <class T>
  void send(T message) {
    app.world().write_message(std::move(message));
  }
  const ButtonInput<KeyCode>& keys() { return app.world().resource<ButtonInput<KeyCode>>(); }
  const ButtonInput<MouseButton>& buttons() {
    return app.world().resource<ButtonInput<MouseButton>>();
  }
};

KeyboardInput key(KeyCode k, ButtonState s, bool repeat = false) { return {k, s, repeat}; }

TEST(ButtonInput, press_and_release_marks_last_one_frame) {
  InputApp in;
  in.send(key(KeyCode::KeyW, ButtonState::Pressed));
  in.app.update();
  EXPECT_TRUE(in.keys().pressed(KeyCode::KeyW));
  EXPECT_TRUE(in.keys().just_pressed(KeyCode::KeyW));

  // Held, with the platform's auto-repeat: pressed but not pressed again.
  in.send(key(KeyCode::KeyW, ButtonState::Pressed, true));
  in.app.update();
  EXPECT_TRUE(in.keys().pressed(KeyCode::KeyW));
  EXPECT_FALSE(in.keys().just_pressed(KeyCode::KeyW));

  in.send(key(KeyCode::KeyW, ButtonState::Released));
  in.app.update();
  EXPECT_FALSE(in.keys().pressed(KeyCode::KeyW));
  EXPECT_TRUE(in.keys().just_released(KeyCode::KeyW));
  in.app.update();
  EXPECT_FALSE(in.keys().just_released(KeyCode::KeyW));
}

TEST(ButtonInput, a_click_within_one_frame_is_just_pressed_and_just_released) {
  InputApp in;
  in.send(MouseButtonInput{MouseButton::Left, ButtonState::Pressed});
  in.send(MouseButtonInput{MouseButton::Left, ButtonState::Released});
  in.send(MouseButtonInput{MouseButton::other(9), ButtonState::Pressed});
  in.app.update();
  EXPECT_TRUE(in.buttons().just_pressed(MouseButton::Left));
  EXPECT_TRUE(in.buttons().just_released(MouseButton::Left));
  EXPECT_FALSE(in.buttons().pressed(MouseButton::Left));
  EXPECT_TRUE(in.buttons().pressed(MouseButton::other(9)));
  EXPECT_FALSE(in.buttons().pressed(MouseButton::other(8)));
}

TEST(ButtonInput, losing_the_keyboard_releases_every_held_key) {
  InputApp in;
  in.send(key(KeyCode::ShiftLeft, ButtonState::Pressed));
  in.send(key(KeyCode::unidentified(NativeKeyCode::xkb(191)), ButtonState::Pressed));
  in.app.update();
  in.send(KeyboardFocusLost{});
  in.app.update();
  EXPECT_TRUE(in.keys().get_pressed().empty());
  EXPECT_TRUE(in.keys().just_released(KeyCode::ShiftLeft));
  EXPECT_TRUE(in.keys().just_released(KeyCode::unidentified(NativeKeyCode::xkb(191))));
  EXPECT_FALSE(in.keys().just_released(KeyCode::unidentified(NativeKeyCode::xkb(192))));
}

TEST(MouseSums, motion_and_scroll_add_up_per_frame) {
  InputApp in;
  in.send(MouseMotion{{3.0f, -1.0f}});
  in.send(MouseMotion{{2.0f, 4.0f}});
  in.send(MouseWheel{MouseScrollUnit::Line, 0.0f, 1.0f});
  in.send(MouseWheel{MouseScrollUnit::Line, 0.0f, 2.0f});
  in.app.update();
  EXPECT_EQ(in.app.world().resource<AccumulatedMouseMotion>().delta, glm::vec2(5.0f, 3.0f));
  auto scroll = in.app.world().resource<AccumulatedMouseScroll>();
  EXPECT_EQ(scroll.unit, MouseScrollUnit::Line);
  EXPECT_EQ(scroll.delta, glm::vec2(0.0f, 3.0f));

  // Lines and pixels in one frame: all in pixels, a line counting 16.
  in.send(MouseWheel{MouseScrollUnit::Line, 1.0f, 1.0f});
  in.send(MouseWheel{MouseScrollUnit::Pixel, 0.0f, 8.0f});
  in.send(MouseWheel{MouseScrollUnit::Line, 0.0f, -1.0f});
  in.app.update();
  scroll = in.app.world().resource<AccumulatedMouseScroll>();
  EXPECT_EQ(scroll.unit, MouseScrollUnit::Pixel);
  EXPECT_EQ(scroll.delta, glm::vec2(16.0f, 8.0f));
  EXPECT_EQ(in.app.world().resource<AccumulatedMouseMotion>().delta, glm::vec2(0.0f));

  in.app.update();
  scroll = in.app.world().resource<AccumulatedMouseScroll>();
  EXPECT_EQ(scroll.unit, MouseScrollUnit::Line);
  EXPECT_EQ(scroll.delta, glm::vec2(0.0f));
}

}  // namespace
}  // namespace engine::input
