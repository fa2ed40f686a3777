#include "xr_stage/stage_plugins/rendering_window_manager/window_input_forwarding.h"

#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "engine/input/keyboard.h"
#include "engine/input/mouse.h"
#include "xr_stage/stage_plugins/rendering_window_manager/tests/window_input_test_app.h"

namespace xr_stage::stage_plugins::rendering_window_manager {
namespace {

// The X keysyms that the fake injector records.
constexpr std::uint32_t kKeysymShiftL = 0xffe1;
constexpr std::uint32_t kKeysymA = 0x61;

using engine::ecs::Entity;
using engine::input::ButtonState;
using engine::input::KeyCode;
using engine::input::MouseButton;
using platform::InputEvent;
using platform::PointerButton;
using testing::WindowInputApp;
using Kind = InputEvent::Kind;

// Locked onto a 1920 × 1080 window by a click on its panel's centre.
class Forwarding : public ::testing::Test {
 protected:
  void SetUp() override {
    panel = t.spawn_panel(WindowInputApp::captured_window(WindowInputApp::kWindow, 1920, 1080));
    t.click(panel, {400, 300});
    ASSERT_TRUE(t.lock().active);
    t.fake->clear();
  }
  void motion(float dx, float dy) { t.world().write_message(engine::input::MouseMotion{{dx, dy}}); }
  void button(MouseButton b, ButtonState s) {
    t.world().write_message(engine::input::MouseButtonInput{b, s, t.window});
  }
  void key(KeyCode k, ButtonState s) {
    t.world().write_message(engine::input::KeyboardInput{k, s, false, t.window});
  }
  std::vector<InputEvent> frame() {
    t.fake->clear();
    t.app.update();
    std::vector<InputEvent> out;
    for (const auto& r : t.fake->records()) {
      EXPECT_EQ(r.window, WindowInputApp::kWindow);
      out.push_back(r.event);
    }
    return out;
  }
  glm::vec2 cursor() { return t.lock().cursor_position; }
  WindowInputApp t;
  Entity panel;
};

TEST_F(Forwarding, motion_moves_the_virtual_cursor_within_the_window_and_its_marker) {
  t.world().resource_mut<data::AppCursorLockState>().cursor_position = {1900, 540};
  motion(100, 0);
  auto posted = frame();
  EXPECT_EQ(cursor(), glm::vec2(1920, 540));  // the width itself, not 1919
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(std::tuple(posted[0].kind, posted[0].x, posted[0].y),
            std::tuple(Kind::MoveTo, 1920, 540));

  motion(-5000, -20.5f);
  button(MouseButton::Left, ButtonState::Pressed);
  posted = frame();
  EXPECT_EQ(cursor(), glm::vec2(0, 519.5f));
  // The press goes first, where the cursor was; the move then shows the left button held.
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_EQ(std::tuple(posted[0].kind, posted[0].x), std::tuple(Kind::ButtonDown, 1920));
  EXPECT_EQ(std::tuple(posted[1].kind, posted[1].x, posted[1].y, posted[1].left_held),
            std::tuple(Kind::MoveTo, 0, 520, true));

  const auto& info = *t.world().get<data::VideoRendererInfo>(panel);
  const auto expected =
      panel_point_transform(0, 519.5f, 1920, 1080, info.size.x, info.size.y, info.curvature);
  const auto* marker = t.world().get<engine::transform::Transform>(*t.lock().cursor_entity);
  EXPECT_EQ(marker->translation, expected.translation);
}

TEST_F(Forwarding, scrolling_turns_whole_notches) {
  struct Case {
    glm::vec2 scroll;
    std::optional<std::pair<std::int64_t, std::int64_t>> wheel;  // horizontal, vertical
  };
  const std::vector<Case> cases{
      {{0, 0.5f}, std::pair{0, 120}},
      {{0, -3.2f}, std::pair{0, -384}},
      {{0.5f, 0}, std::pair{120, 0}},
      {{0.005f, 0.004f}, std::nullopt},
  };
  for (const auto& c : cases) {
    t.world().write_message(engine::input::MouseWheel{engine::input::MouseScrollUnit::Line,
                                                      c.scroll.x, c.scroll.y, t.window});
    const auto posted = frame();
    ASSERT_EQ(posted.size(), c.wheel ? 1u : 0u) << c.scroll.x << ", " << c.scroll.y;
    if (!c.wheel) continue;
    EXPECT_EQ(
        std::tuple(posted[0].kind, posted[0].wheel_x, posted[0].wheel_y, posted[0].x, posted[0].y),
        std::tuple(Kind::Wheel, c.wheel->first, c.wheel->second, 960, 540));
  }
}

TEST_F(Forwarding, left_right_and_middle_buttons_reach_the_window_and_others_do_not) {
  button(MouseButton::Right, ButtonState::Pressed);
  button(MouseButton::Back, ButtonState::Pressed);
  button(MouseButton::Right, ButtonState::Released);
  button(MouseButton::Middle, ButtonState::Pressed);
  const auto posted = frame();
  ASSERT_EQ(posted.size(), 3u);
  EXPECT_EQ(std::tuple(posted[0].kind, posted[0].button, posted[0].x, posted[0].y),
            std::tuple(Kind::ButtonDown, PointerButton::Right, 960, 540));
  EXPECT_EQ(std::tuple(posted[1].kind, posted[1].button),
            std::tuple(Kind::ButtonUp, PointerButton::Right));
  EXPECT_EQ(std::tuple(posted[2].kind, posted[2].button),
            std::tuple(Kind::ButtonDown, PointerButton::Middle));
}

TEST_F(Forwarding, keys_are_typed_in_order_and_unforwarded_ones_skipped) {
  key(KeyCode::ShiftLeft, ButtonState::Pressed);
  key(KeyCode::KeyA, ButtonState::Pressed);
  key(KeyCode::Numpad5, ButtonState::Pressed);  // not forwarded
  key(KeyCode::KeyA, ButtonState::Released);
  key(KeyCode::ShiftLeft, ButtonState::Released);
  const auto posted = frame();
  std::vector<std::pair<Kind, std::uint32_t>> typed;
  for (const auto& e : posted) typed.emplace_back(e.kind, e.keysym);
  EXPECT_EQ(typed, (std::vector<std::pair<Kind, std::uint32_t>>{{Kind::KeyDown, kKeysymShiftL},
                                                                {Kind::KeyDown, kKeysymA},
                                                                {Kind::KeyUp, kKeysymA},
                                                                {Kind::KeyUp, kKeysymShiftL}}));
}

// A key typed while the desktop still held it is left held again, and its press comes back to
// the renderer: that press is not typed again, however many frames and other keys come first,
// while the next real press of the key is.
TEST_F(Forwarding, a_key_left_held_again_is_typed_once) {
  constexpr std::uint32_t kKeycodeA = 38, kKeycodeS = 39;
  const auto native = [&](KeyCode k, std::uint32_t code, ButtonState s) {
    t.world().write_message(
        engine::input::KeyboardInput{k, s, false, t.window, std::nullopt, code, false, 0});
  };
  const auto typed = [&] {
    std::vector<std::pair<Kind, std::uint8_t>> out;
    for (const auto& e : frame()) out.emplace_back(e.kind, e.keycode);
    return out;
  };
  using Typed = std::vector<std::pair<Kind, std::uint8_t>>;
  t.fake->set_keys_held_again(true);
  native(KeyCode::KeyA, kKeycodeA, ButtonState::Pressed);
  EXPECT_EQ(typed(), (Typed{{Kind::KeyDown, kKeycodeA}}));
  t.fake->set_keys_held_again(false);
  EXPECT_EQ(typed(), Typed{});
  native(KeyCode::KeyS, kKeycodeS, ButtonState::Pressed);
  native(KeyCode::KeyS, kKeycodeS, ButtonState::Released);
  native(KeyCode::KeyA, kKeycodeA, ButtonState::Pressed);  // the press that came back
  native(KeyCode::KeyA, kKeycodeA, ButtonState::Released);
  EXPECT_EQ(
      typed(),
      (Typed{{Kind::KeyDown, kKeycodeS}, {Kind::KeyUp, kKeycodeS}, {Kind::KeyUp, kKeycodeA}}));
  native(KeyCode::KeyA, kKeycodeA, ButtonState::Pressed);
  EXPECT_EQ(typed(), (Typed{{Kind::KeyDown, kKeycodeA}}));
}

TEST_F(Forwarding, escape_ends_the_lock_and_drops_the_frames_keys) {
  key(KeyCode::KeyA, ButtonState::Pressed);
  key(KeyCode::Escape, ButtonState::Pressed);
  motion(5, 5);
  const auto markers =
      std::vector{*t.lock().frame_entity, *t.lock().hint_entity, *t.lock().cursor_entity};
  EXPECT_TRUE(frame().empty());
  EXPECT_FALSE(t.lock().active);
  EXPECT_FALSE(t.lock().locked_panel || t.lock().cursor_entity);
  t.app.update();
  for (const Entity m : markers) EXPECT_FALSE(t.world().is_alive(m));
  EXPECT_TRUE(t.world().is_alive(panel));
  EXPECT_EQ(t.cursor(), engine::window::CursorOptions{});
  EXPECT_TRUE(t.popups().empty());
  // Keys after the lock stay with the AR space.
  key(KeyCode::KeyB, ButtonState::Pressed);
  EXPECT_TRUE(frame().empty());
}

TEST_F(Forwarding, escape_lets_the_window_go_of_a_held_button_and_modifier) {
  button(MouseButton::Left, ButtonState::Pressed);
  key(KeyCode::ShiftLeft, ButtonState::Pressed);
  ASSERT_EQ(frame().size(), 2u);
  key(KeyCode::Escape, ButtonState::Pressed);
  const auto released = frame();
  ASSERT_EQ(released.size(), 2u);  // else the drag and Shift would stay held in the window
  EXPECT_EQ(std::tuple(released[0].kind, released[0].button, released[0].x, released[0].y),
            std::tuple(Kind::ButtonUp, PointerButton::Left, 960, 540));
  EXPECT_EQ(std::tuple(released[1].kind, released[1].keysym),
            std::tuple(Kind::KeyUp, kKeysymShiftL));
  EXPECT_FALSE(t.lock().active);
  EXPECT_TRUE(t.popups().empty());
}

TEST_F(Forwarding, moving_the_lock_to_another_window_lets_the_first_go_of_its_button) {
  button(MouseButton::Left, ButtonState::Pressed);
  ASSERT_EQ(frame().size(), 1u);
  constexpr std::uint64_t kOther = WindowInputApp::kWindow + 1;
  t.fake->add_window(kOther, {4343, "Xterm", "bash"});
  const Entity other = t.spawn_panel(WindowInputApp::captured_window(kOther, 800, 600));
  t.fake->clear();
  t.click(other, {400, 300});
  ASSERT_TRUE(t.lock().active);
  EXPECT_EQ(t.lock().locked_panel, other);
  const auto posted = t.records();
  ASSERT_FALSE(posted.empty());
  // The first window's drag ends there before the second window is clicked.
  EXPECT_EQ(posted.front().window, WindowInputApp::kWindow);
  EXPECT_EQ(std::tuple(posted.front().event.kind, posted.front().event.button),
            std::tuple(Kind::ButtonUp, PointerButton::Left));
  for (std::size_t i = 1; i < posted.size(); ++i) EXPECT_EQ(posted[i].window, kOther) << i;
  EXPECT_FALSE(posted.back().event.left_held);
}

TEST_F(Forwarding, outside_pointer_mode_1_nothing_is_forwarded_and_escape_keeps_the_lock) {
  t.world().resource_mut<data::AppState>().pointer_mode = 0;
  key(KeyCode::KeyA, ButtonState::Pressed);
  key(KeyCode::Escape, ButtonState::Pressed);
  motion(5, 5);
  EXPECT_TRUE(frame().empty());
  EXPECT_TRUE(t.lock().active);
}

TEST_F(Forwarding, closing_the_locked_panel_releases_the_lock_within_a_frame) {
  t.world().despawn(panel);
  motion(5, 5);
  EXPECT_TRUE(frame().empty());
  EXPECT_FALSE(t.lock().active);
  EXPECT_EQ(t.cursor(), engine::window::CursorOptions{});
  EXPECT_TRUE(t.popups().empty());
}

TEST_F(Forwarding, a_window_that_went_or_whose_handle_was_reused_gets_nothing) {
  struct Case {
    const char* what;
    std::optional<platform::WindowIdentity> now;  // none: the handle names no window
  };
  const std::vector<Case> cases{
      {"gone", std::nullopt},
      {"another process", platform::WindowIdentity{999, "Gedit", "notes.txt"}},
      {"same process, another window", platform::WindowIdentity{4242, "Xterm", "bash"}},
  };
  for (const auto& c : cases) {
    WindowInputApp fresh;
    const Entity p =
        fresh.spawn_panel(WindowInputApp::captured_window(WindowInputApp::kWindow, 1920, 1080));
    fresh.click(p, {400, 300});
    ASSERT_TRUE(fresh.lock().active) << c.what;
    if (c.now) {
      fresh.fake->add_window(WindowInputApp::kWindow, *c.now);
    } else {
      fresh.fake->remove_window(WindowInputApp::kWindow);
    }
    fresh.fake->clear();
    fresh.world().write_message(
        engine::input::KeyboardInput{KeyCode::KeyP, ButtonState::Pressed, false, fresh.window});
    fresh.app.update();
    EXPECT_TRUE(fresh.records().empty()) << c.what;
    EXPECT_FALSE(fresh.lock().active) << c.what;
    EXPECT_EQ(fresh.cursor(), engine::window::CursorOptions{}) << c.what;
    EXPECT_EQ(fresh.popups(), std::vector<std::string>{std::string(lock_lost_text)}) << c.what;
  }
}

TEST_F(Forwarding, a_new_title_of_the_same_window_keeps_the_lock) {
  t.fake->add_window(WindowInputApp::kWindow, {4242, "Gedit", "*notes.txt"});
  key(KeyCode::KeyQ, ButtonState::Pressed);
  EXPECT_EQ(frame().size(), 1u);
  EXPECT_TRUE(t.lock().active);
}

TEST_F(Forwarding, a_refused_post_releases_the_lock_and_says_so) {
  t.fake->set_failing(true);
  motion(1, 0);
  EXPECT_TRUE(frame().empty());
  EXPECT_FALSE(t.lock().active);
  EXPECT_EQ(t.popups(), std::vector<std::string>{std::string(lock_lost_text)});
}

TEST_F(Forwarding, a_key_the_window_cannot_be_given_keeps_the_lock) {
  t.fake->set_failing(true);
  key(KeyCode::KeyQ, ButtonState::Pressed);
  (void)frame();
  EXPECT_TRUE(t.lock().active);
  EXPECT_TRUE(t.popups().empty());
}

}  // namespace
}  // namespace xr_stage::stage_plugins::rendering_window_manager
