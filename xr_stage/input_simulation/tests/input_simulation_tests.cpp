#include "xr_stage/input_simulation/input_simulation.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "platform/fake/fake_input_injector.h"
#include "shared/test_support/scoped_facility.h"

namespace xr_stage::input_simulation {
namespace {

// The X keysyms that the fake injector records.
constexpr std::uint32_t kKeysymControlL = 0xffe3;
constexpr std::uint32_t kKeysymReturn = 0xff0d;
constexpr std::uint32_t kKeysymShiftR = 0xffe2;
constexpr std::uint32_t kKeysymA = 0x61;
constexpr std::uint32_t kKeysymQ = 0x71;

using engine::input::KeyCode;
using platform::FakeInputInjector;
using platform::InputEvent;
using Kind = InputEvent::Kind;
namespace ev = sim_event;

TEST(SimKeys, engine_keys_map_by_the_conversion_table) {
  const std::vector<std::tuple<KeyCode::Code, std::optional<SimKey>>> cases{
      {KeyCode::KeyW, SimKey::KeyW},
      {KeyCode::Digit0, SimKey::Num0},
      {KeyCode::Digit9, SimKey::Num9},
      {KeyCode::Enter, SimKey::Return},
      {KeyCode::AltLeft, SimKey::Alt},
      {KeyCode::AltRight, SimKey::AltGr},
      {KeyCode::SuperLeft, SimKey::MetaLeft},
      {KeyCode::Backquote, SimKey::BackQuote},
      {KeyCode::Period, SimKey::Dot},
      {KeyCode::ArrowUp, SimKey::UpArrow},
      {KeyCode::Escape, SimKey::Escape},
      {KeyCode::Pause, SimKey::Pause},
      // Only the other way round, or not at all.
      {KeyCode::Numpad5, std::nullopt},
      {KeyCode::F13, std::nullopt},
      {KeyCode::NumpadEnter, std::nullopt},
      {KeyCode::Unidentified, std::nullopt},
  };
  for (const auto& [code, expected] : cases) {
    EXPECT_EQ(key_code_to_sim_key(code), expected) << engine::input::key_code_name(code);
  }
  int mapped = 0;
  for (std::size_t c = 0; c < engine::input::key_code_count; ++c) {
    if (key_code_to_sim_key(static_cast<KeyCode::Code>(c))) ++mapped;
  }
  EXPECT_EQ(mapped, 87);
}

TEST(SimKeys, virtual_keys_name_the_first_key_that_has_them) {
  EXPECT_EQ(virtual_key_to_key(0x41), SimKey::KeyA);
  EXPECT_EQ(virtual_key_to_key(0x0D), SimKey::Return);
  EXPECT_EQ(virtual_key_to_key(0x00), SimKey::KanaMode);
  EXPECT_EQ(virtual_key_to_key(0xDC), SimKey::BackSlash);
  EXPECT_EQ(virtual_key_to_key(0xE2), SimKey::IntlBackslash);
  EXPECT_EQ(virtual_key_to_key(0xFF), SimKey::unknown(0xFF));
  EXPECT_EQ(key_to_virtual_key(SimKey::Function), std::nullopt);
  EXPECT_EQ(key_to_virtual_key(SimKey::unknown(7)), 7u);
  EXPECT_EQ(key_name(SimKey::ControlLeft), "ControlLeft");
  EXPECT_EQ(key_name(SimKey::unknown(65)), "Unknown(65)");
}

TEST(SimKeys, simulation_keys_map_back_to_engine_keys) {
  const std::vector<std::tuple<SimKey, std::optional<KeyCode>>> cases{
      {SimKey::KeyW, KeyCode::KeyW},
      {SimKey::Num0, KeyCode::Digit0},
      {SimKey::MetaLeft, KeyCode::SuperLeft},
      {SimKey::AltGr, KeyCode::AltRight},
      // Only this way round.
      {SimKey::Kp5, KeyCode::Numpad5},
      {SimKey::KpReturn, KeyCode::NumpadEnter},
      {SimKey::Print, KeyCode::PrintScreen},
      {SimKey::Hanji, KeyCode::Lang2},
      {SimKey::F24, KeyCode::F24},
      // Without a counterpart.
      {SimKey::Execute, std::nullopt},
      {SimKey::Separator, std::nullopt},
      {SimKey::unknown(0xFF), std::nullopt},
      {SimKey::raw({RawKey::LinuxXorgKeycode, 9}), std::nullopt},
  };
  for (const auto& [key, expected] : cases) {
    EXPECT_EQ(sim_key_to_key_code(key), expected) << key_name(key);
  }
  int mapped = 0;
  for (int k = 0; k < SimKey::Unknown; ++k) {
    if (sim_key_to_key_code(static_cast<SimKey::Name>(k))) ++mapped;
  }
  EXPECT_EQ(mapped, 87 + 56);

  EXPECT_EQ(unmapped_key_text(SimKey::Execute), "Unknown key: Execute");
  EXPECT_EQ(unmapped_key_text(SimKey::unknown(255)), "Unknown key: 255");
  EXPECT_EQ(unmapped_key_text(SimKey::raw({RawKey::LinuxXorgKeycode, 9})),
            "Raw key: LinuxXorgKeycode(9)");
  EXPECT_EQ(key_name(SimKey::raw({RawKey::ScanCode, 30})), "RawKey(ScanCode(30))");
  EXPECT_EQ(key_to_keysym(SimKey::raw({RawKey::LinuxXorgKeycode, 38})), std::nullopt);
}

TEST(Listening, desktop_events_become_simulation_events_by_physical_key) {
  using platform::GlobalInputEvent;
  using GKind = GlobalInputEvent::Kind;
  // On a French layout the key left of S types q, but it stays the engine's KeyA.
  const auto a = listen_event_of({GKind::KeyDown, 38, "AC01", kKeysymQ, 0});
  ASSERT_TRUE(a);
  EXPECT_EQ(a->physical_key, KeyCode::KeyA);
  EXPECT_EQ(std::get<ev::KeyPress>(a->event).key, SimKey::KeyQ);
  EXPECT_EQ(a->position_code, 38u);

  const auto unnamed = listen_event_of({GKind::KeyUp, 250, "", 0, 0});
  ASSERT_TRUE(unnamed);
  EXPECT_EQ(unnamed->physical_key, std::nullopt);
  EXPECT_EQ(std::get<ev::KeyRelease>(unnamed->event).key,
            SimKey::raw({RawKey::LinuxXorgKeycode, 250}));

  struct Case {
    std::uint32_t button;
    bool pressed;
    std::optional<SimEvent> event;
  };
  const std::vector<Case> buttons{
      {1, true, ev::ButtonPress{SimButton::Left}},
      {2, false, ev::ButtonRelease{SimButton::Middle}},
      {3, true, ev::ButtonPress{SimButton::Right}},
      {4, true, ev::Wheel{0, 1}},
      {4, false, std::nullopt},
      {7, true, ev::Wheel{1, 0}},
      {8, true, ev::ButtonPress{SimButton(SimButton::Unknown, 1)}},
      {9, true, ev::ButtonPress{SimButton(SimButton::Unknown, 2)}},
      {12, true, ev::ButtonPress{SimButton(SimButton::Unknown, 5)}},
      {400, true, ev::ButtonPress{SimButton(SimButton::Unknown, 255)}},
  };
  for (const auto& c : buttons) {
    const auto heard =
        listen_event_of({c.pressed ? GKind::ButtonDown : GKind::ButtonUp, 0, "", 0, c.button});
    ASSERT_EQ(heard.has_value(), c.event.has_value()) << c.button;
    if (heard) {
      EXPECT_TRUE(heard->event == *c.event) << c.button;
    }
  }
}

class Injection : public ::testing::Test {
 protected:
  void SetUp() override { fake->add_window(kWindow); }
  std::vector<InputEvent> events() const {
    std::vector<InputEvent> out;
    for (const auto& r : fake->records()) out.push_back(r.event);
    return out;
  }
  static constexpr std::uint64_t kWindow = 0x2a00007;
  std::shared_ptr<FakeInputInjector> fake = std::make_shared<FakeInputInjector>();
  test_support::ScopedFacility<platform::InputInjector> injector{platform::set_input_injector,
                                                                 fake};
};

TEST_F(Injection, desktop_moves_truncate_and_need_a_desktop) {
  ASSERT_TRUE(simulate(ev::MouseMove{-5.9, 10.7}));
  ASSERT_TRUE(simulate(ev::MouseMoveWithButtons{1e12, std::nan(""), true, false, false}));
  const auto e = events();
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(std::tuple(e[0].kind, e[0].x, e[0].y), std::tuple(Kind::MoveTo, -5, 10));
  EXPECT_EQ(std::tuple(e[1].x, e[1].y), std::tuple(INT32_MAX, 0));
  EXPECT_FALSE(fake->records()[0].window.has_value());

  fake->set_virtual_desktop({0, 0, 0, 1080});
  EXPECT_FALSE(simulate(ev::MouseMove{1, 1}));
  EXPECT_EQ(events().size(), 2u);
}

TEST_F(Injection, desktop_buttons_wheel_and_keys) {
  ASSERT_TRUE(simulate(ev::ButtonPress{SimButton::Right}));
  ASSERT_TRUE(simulate(ev::ButtonRelease{SimButton{SimButton::Unknown, 1}}));
  EXPECT_FALSE(simulate(ev::ButtonPress{SimButton{SimButton::Unknown, 3}}));
  EXPECT_FALSE(simulate(ev::ButtonPressAt{SimButton::Left, 1, 1}));
  ASSERT_TRUE(simulate(ev::Wheel{0, 0}));  // nothing to turn
  ASSERT_TRUE(simulate(ev::Wheel{2, -1}));
  EXPECT_FALSE(simulate(ev::Wheel{40000, 1}));
  ASSERT_TRUE(simulate(ev::KeyPress{SimKey::unknown(0x41)}));  // the code names KeyA
  EXPECT_FALSE(simulate(ev::KeyPress{SimKey::unknown(0xFF)}));
  EXPECT_FALSE(simulate(ev::KeyPress{SimKey::Hangul}));  // no virtual key at all

  const auto e = events();
  ASSERT_EQ(e.size(), 4u);
  EXPECT_EQ(std::tuple(e[0].kind, e[0].button),
            std::tuple(Kind::ButtonDown, platform::PointerButton::Right));
  EXPECT_EQ(std::tuple(e[1].kind, e[1].button),
            std::tuple(Kind::ButtonUp, platform::PointerButton::Back));
  EXPECT_EQ(std::tuple(e[2].kind, e[2].wheel_x, e[2].wheel_y), std::tuple(Kind::Wheel, 240, -120));
  EXPECT_EQ(std::tuple(e[3].kind, e[3].keysym), std::tuple(Kind::KeyDown, kKeysymA));
}

TEST_F(Injection, window_posts_round_points_and_remember_held_buttons) {
  WindowInput input;
  ASSERT_TRUE(input.simulate_to_window(ev::ButtonPressAt{SimButton::Left, 10.5, 20.4}, kWindow));
  ASSERT_TRUE(input.simulate_to_window(ev::MouseMove{-2.5, 3}, kWindow));
  ASSERT_TRUE(input.simulate_to_window(ev::ButtonReleaseAt{SimButton::Left, 7, 8}, kWindow));
  ASSERT_TRUE(input.simulate_to_window(ev::MouseMoveWithButtons{1, 2, false, true, true}, kWindow));
  ASSERT_TRUE(input.simulate_to_window(ev::KeyPress{SimKey::Return}, kWindow));

  const auto e = events();
  ASSERT_EQ(e.size(), 5u);
  // X reports the buttons held before the press; the move after it shows the left one held.
  EXPECT_EQ(std::tuple(e[0].kind, e[0].x, e[0].y, e[0].left_held),
            std::tuple(Kind::ButtonDown, 11, 20, false));
  EXPECT_EQ(std::tuple(e[1].kind, e[1].x, e[1].y, e[1].left_held),
            std::tuple(Kind::MoveTo, -3, 3, true));
  EXPECT_EQ(std::tuple(e[2].kind, e[2].left_held), std::tuple(Kind::ButtonUp, false));
  EXPECT_EQ(std::tuple(e[3].left_held, e[3].right_held, e[3].middle_held),
            std::tuple(false, true, true));
  // A key goes where the last point was.
  EXPECT_EQ(std::tuple(e[4].kind, e[4].keysym, e[4].x, e[4].y),
            std::tuple(Kind::KeyDown, kKeysymReturn, 1, 2));
  EXPECT_TRUE(input.right_held());
  for (const auto& r : fake->records()) EXPECT_EQ(r.window, kWindow);
}

TEST_F(Injection, window_posts_report_held_modifiers_and_a_release_lets_go_of_all) {
  WindowInput input;
  fake->set_failing(true);  // a refused press is not held afterwards
  EXPECT_FALSE(input.simulate_to_window(ev::ButtonPressAt{SimButton::Left, 1, 1}, kWindow));
  EXPECT_FALSE(input.simulate_to_window(ev::KeyPress{SimKey::ShiftLeft}, kWindow));
  fake->set_failing(false);
  EXPECT_FALSE(input.left_held());
  EXPECT_EQ(input.modifiers(), 0);
  for (const SimEvent& post :
       std::vector<SimEvent>{ev::KeyPress{SimKey::ShiftLeft}, ev::KeyPress{SimKey::ShiftRight},
                             ev::KeyPress{SimKey::ControlLeft}, ev::KeyPress{SimKey::KeyA},
                             ev::KeyRelease{SimKey::ShiftLeft}, ev::KeyPress{SimKey::KeyB},
                             ev::KeyPress{SimKey::KeyC, std::uint8_t{platform::AltHeld}},
                             ev::ButtonPressAt{SimButton::Middle, 4, 5}}) {
    ASSERT_TRUE(input.simulate_to_window(post, kWindow));
  }
  auto e = events();
  ASSERT_EQ(e.size(), 8u);
  using platform::AltHeld;
  using platform::ControlHeld;
  using platform::ShiftHeld;
  // Each event carries what was held before it, as X reports it; a key that says what it was
  // typed with carries that.
  const std::uint8_t expected[] = {0,
                                   ShiftHeld,
                                   ShiftHeld,
                                   ShiftHeld | ControlHeld,
                                   ShiftHeld | ControlHeld,  // Shift's release, Shift still down
                                   ShiftHeld | ControlHeld,  // the right Shift still holds it
                                   AltHeld,
                                   ShiftHeld | ControlHeld};
  for (std::size_t i = 0; i < e.size(); ++i) EXPECT_EQ(e[i].modifiers, expected[i]) << i;

  // Letting go posts the middle button's and the two keys' releases; nothing stays held.
  input.release_held(kWindow);
  e = events();
  ASSERT_EQ(e.size(), 11u);
  EXPECT_EQ(std::tuple(e[8].kind, e[8].button, e[8].x, e[8].y),
            std::tuple(Kind::ButtonUp, platform::PointerButton::Middle, 4, 5));
  EXPECT_EQ(std::tuple(e[9].kind, e[9].keysym), std::tuple(Kind::KeyUp, kKeysymShiftR));
  EXPECT_EQ(std::tuple(e[10].kind, e[10].keysym), std::tuple(Kind::KeyUp, kKeysymControlL));
  EXPECT_FALSE(input.middle_held());
  EXPECT_EQ(input.modifiers(), 0);
  input.release_held(kWindow);  // nothing left to let go
  EXPECT_EQ(events().size(), 11u);
}

TEST_F(Injection, window_wheel_takes_notches_or_120ths_and_refusals_post_nothing) {
  WindowInput input;
  ASSERT_TRUE(input.simulate_to_window(ev::WheelAt{0, 3, 5, 6}, kWindow));
  ASSERT_TRUE(input.simulate_to_window(ev::WheelAt{-240, 240, 5, 6}, kWindow));
  ASSERT_TRUE(input.simulate_to_window(ev::WheelAt{0, 0, 5, 6}, kWindow));  // nothing to turn
  EXPECT_FALSE(input.simulate_to_window(ev::ButtonPress{SimButton::Left}, kWindow));
  EXPECT_FALSE(
      input.simulate_to_window(ev::ButtonPressAt{SimButton{SimButton::Unknown, 1}, 1, 1}, kWindow));
  EXPECT_FALSE(input.simulate_to_window(ev::KeyPress{SimKey::unknown(0xFF)}, kWindow));
  EXPECT_FALSE(input.simulate_to_window(ev::MouseMove{1, 1}, kWindow + 1));  // no such window
  // What cannot be injected at all and what found no window are told apart by their kinds.
  EXPECT_EQ(input.simulate_to_window(ev::KeyPress{SimKey::unknown(0xFF)}, kWindow).error().kind,
            platform::ErrorKind::NotSupported);
  EXPECT_EQ(input.simulate_to_window(ev::MouseMove{1, 1}, kWindow + 1).error().kind,
            platform::ErrorKind::NotFound);

  const auto e = events();
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(std::tuple(e[0].wheel_x, e[0].wheel_y, e[0].x, e[0].y), std::tuple(0, 360, 5, 6));
  EXPECT_EQ(std::tuple(e[1].wheel_x, e[1].wheel_y), std::tuple(-240, 240));
}

}  // namespace
}  // namespace xr_stage::input_simulation
