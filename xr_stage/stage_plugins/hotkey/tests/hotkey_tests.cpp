#include "xr_stage/stage_plugins/hotkey/hotkey.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/gui/gui.h"
#include "engine/window/window.h"
#include "platform/fake/fake_global_input.h"
#include "shared/ar_driver_utils/data/glass_state_persistent.h"
#include "shared/test_support/captured_stdout.h"
#include "shared/test_support/eventually.h"
#include "shared/test_support/scoped_facility.h"
#include "xr_stage/stage_plugins/hotkey/tests/hotkey_test_app.h"

namespace xr_stage::stage_plugins::hotkey {
namespace {

using common_kox::data::HotKeyAction;
using engine::input::KeyCode;
using platform::GlobalInputEvent;
using GKind = GlobalInputEvent::Kind;
using Fired = std::vector<HotKeyAction>;

// Desktop events as the listener hears them, keys by their physical (XKB) names.
GlobalInputEvent down(const char* key) { return {GKind::KeyDown, 0, key, 0, 0}; }
GlobalInputEvent up(const char* key) { return {GKind::KeyUp, 0, key, 0, 0}; }
GlobalInputEvent click(std::uint32_t button) { return {GKind::ButtonDown, 0, "", 0, button}; }
GlobalInputEvent unclick(std::uint32_t button) { return {GKind::ButtonUp, 0, "", 0, button}; }

class HotkeyTest : public ::testing::Test {
 protected:
  // Hands the events to the listener and runs a frame once it has taken them all.
  void hear(const std::vector<GlobalInputEvent>& events) {
    const int before = fake->delivered();
    for (const auto& e : events) fake->push(e);
    ASSERT_TRUE(test_support::eventually(
        [&] { return fake->delivered() == before + static_cast<int>(events.size()); }));
    t.frame();
  }
  void start() {
    t.start();
    ASSERT_TRUE(test_support::eventually([&] { return fake->listening(); }));
  }

  std::shared_ptr<platform::FakeGlobalInput> fake = std::make_shared<platform::FakeGlobalInput>();
  test_support::ScopedFacility<platform::GlobalInputListener> facility{
      platform::set_global_input_listener, fake};
  testing::HotkeyTestApp t;
};

TEST_F(HotkeyTest, the_default_combination_fires_once_per_press_in_either_order) {
  start();
  hear({down("LWIN"), down("AD03")});
  EXPECT_EQ(t.fired, Fired{HotKeyAction::BackToRiRidid});
  // Held and repeating: nothing more; E again after its release: once more.
  hear({down("AD03"), down("AD03"), up("AD03"), down("AD03"), up("AD03"), up("LWIN")});
  EXPECT_EQ(t.fired, (Fired{HotKeyAction::BackToRiRidid, HotKeyAction::BackToRiRidid}));
  hear({down("AD03"), down("LWIN"), up("LWIN"), up("AD03")});
  EXPECT_EQ(t.fired.size(), 3u);
}

TEST_F(HotkeyTest, only_the_exact_set_of_keys_fires_and_every_matching_action_does) {
  auto& map = t.bindings().hotkeys;
  map[HotKeyAction::Recenter] = std::vector<KeyCode>{KeyCode::ControlLeft, KeyCode::KeyE};
  map[HotKeyAction::ManageApps] = std::vector<KeyCode>{KeyCode::KeyE, KeyCode::ControlLeft};
  map[HotKeyAction::TogglePause3dof] = std::vector<KeyCode>{};
  start();
  hear({down("LCTL"), down("LFSH"), down("AD03"), up("AD03"), up("LFSH"), up("LCTL")});
  hear({down("RCTL"), down("AD03"), up("AD03"), up("RCTL")});
  EXPECT_TRUE(t.fired.empty());
  hear({down("LCTL"), down("AD03")});
  std::sort(t.fired.begin(), t.fired.end());
  EXPECT_EQ(t.fired, (Fired{HotKeyAction::ManageApps, HotKeyAction::Recenter}));
}

TEST_F(HotkeyTest, mouse_shortcuts_fire_on_each_press_of_their_button) {
  t.bindings().mouse_shortcuts[HotKeyAction::Recenter] = data::global_mouse_button::Unknown{2};
  start();
  hear({click(2), unclick(2), click(2)});
  EXPECT_EQ(t.fired, (Fired{HotKeyAction::BackToRiRidid, HotKeyAction::BackToRiRidid}));
  t.fired.clear();
  // X button 9 is the second extra button; 10 the third.
  hear({click(10), unclick(10), click(9), unclick(9), click(4), click(1)});
  EXPECT_EQ(t.fired, Fired{HotKeyAction::Recenter});
}

TEST_F(HotkeyTest, keys_heard_while_the_input_is_held_are_handled_once_it_is_free) {
  start();
  t.world().insert_resource(engine::gui::GuiWantsInput{false, true});
  hear({down("LWIN"), down("AD03")});
  EXPECT_TRUE(t.fired.empty());
  t.world().insert_resource(engine::gui::GuiWantsInput{});
  t.frame();
  EXPECT_EQ(t.fired, Fired{HotKeyAction::BackToRiRidid});
}

TEST_F(HotkeyTest, after_dropped_events_the_held_keys_start_again_from_none) {
  start();
  hear({down("LWIN")});
  // Its release may have been among the dropped events.
  t.world().resource_mut<HotkeysManager>().overflowed->store(true);
  hear({down("AD03")});
  EXPECT_TRUE(t.fired.empty());
  hear({up("AD03"), down("LWIN"), down("AD03")});
  EXPECT_EQ(t.fired, Fired{HotKeyAction::BackToRiRidid});
}

// A sender into a channel of `capacity` events.
struct TestSender {
  explicit TestSender(std::size_t capacity = kHotkeyChannelCapacity) {
    auto [tx, rx] = common_kox::make_channel<HotkeyInput>(capacity);
    sender.sender = std::move(tx);
    receiver = std::move(rx);
  }
  HotkeySender sender{{}, std::make_shared<std::atomic<bool>>(false), {}};
  common_kox::Receiver<HotkeyInput> receiver;
};

input_simulation::ListenEvent heard(const GlobalInputEvent& raw) {
  return *input_simulation::listen_event_of(raw);
}

TEST(HotkeyForwarding, a_key_without_an_engine_code_is_reported_once_and_not_sent) {
  TestSender s;
  ::test_support::capture_stdout();
  forward_hotkey_input(heard({GKind::KeyDown, 250, "", 0, 0}), s.sender);
  forward_hotkey_input(heard({GKind::KeyUp, 250, "", 0, 0}), s.sender);
  forward_hotkey_input(heard({GKind::KeyDown, 250, "", 0, 0}), s.sender);
  EXPECT_EQ(::test_support::captured_stdout(), "Raw key: LinuxXorgKeycode(250)\n");
  EXPECT_EQ(s.receiver.len(), 0u);
}

TEST(HotkeyForwarding, without_a_desktop_to_listen_to_the_listener_reports_and_ends) {
  auto fake = std::make_shared<platform::FakeGlobalInput>();
  test_support::ScopedFacility<platform::GlobalInputListener> facility{
      platform::set_global_input_listener, fake};
  fake->fail_with({platform::ErrorKind::NotSupported, "no X display"});
  TestSender s;
  std::stop_source stop;
  ::test_support::capture_stdout();
  hotkey_listener(stop.get_token(), std::move(s.sender));
  EXPECT_EQ(::test_support::captured_stdout(), "Error in listening KeyHookError(0)\n");
}

TEST(HotkeyForwarding, a_full_channel_marks_the_held_keys_as_unknown) {
  TestSender s(1);
  forward_hotkey_input(heard(down("AD02")), s.sender);
  EXPECT_FALSE(s.sender.overflowed->load());
  forward_hotkey_input(heard(down("AD02")), s.sender);
  EXPECT_TRUE(s.sender.overflowed->load());
  EXPECT_EQ(s.receiver.len(), 1u);
}

TEST_F(HotkeyTest, each_action_is_announced_and_carried_out) {
  engine::window::Window w;
  w.resolution.set_physical_resolution(2560, 1440);
  w.resolution.set_scale_factor_override(2.0f);
  w.focused = false;
  const auto window = t.world().spawn(w, engine::window::PrimaryWindow{});
  using GlassState = persistent_store::Persistent<ar_driver_utils::data::GlassStatePersistent>;
  t.world().insert_resource(
      persistent_store::init_persistent(t.folder.path().string(), "glasses_state_test",
                                        ar_driver_utils::data::GlassStatePersistent{}));
  start();
  for (int a = 0; a <= static_cast<int>(HotKeyAction::TogglePause3dof); ++a) {
    t.world().write_message(data::HotKeyEvent{static_cast<HotKeyAction>(a)});
  }
  t.frame();
  EXPECT_EQ(t.printed,
            "Hotkey: Back to AR space\n"
            "Center: 640, 360\n"
            "Hotkey: Bring OrvelXR to mouse position\n"
            "Hotkey: Manage Apps\n"
            "Hotkey: Move all active apps to focused display\n"
            "Hotkey: Recenter\n"
            "Hotkey: Toggle 3DOF tracking\n");
  const auto* placed = t.world().get<engine::window::Window>(window);
  EXPECT_TRUE(placed->focused);
  EXPECT_EQ(placed->cursor_position(), glm::vec2(640, 360));
  EXPECT_EQ(t.world().messages<ipc_messages::ClientMessage>()->size(), 1u);
  EXPECT_TRUE(t.world().resource<GlassState>().get().pause_3dof);
  EXPECT_NE(t.folder.read("glasses_state_test.json").find("\"pause_3dof\": true"),
            std::string::npos);

  // With a second primary window there is no one centre to go to.
  t.world().spawn(engine::window::Window{}, engine::window::PrimaryWindow{});
  t.printed.clear();
  t.world().write_message(data::HotKeyEvent{HotKeyAction::BackToRiRidid});
  t.frame();
  EXPECT_EQ(t.printed, "Hotkey: Back to AR space\n");
}

}  // namespace
}  // namespace xr_stage::stage_plugins::hotkey
