// Global hot keys against a real X server: xdotool's key presses reach the handler whatever the
// lock keys say, a held key fires once, and a combination another client holds is refused.
#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/keyboard_keys.h"
#include "platform/linux/x11_global_hotkeys.h"
#include "platform/tests/x11_display_test.h"
#include "platform/tests/xdotool.h"
#include "shared/test_support/eventually.h"
#include "shared/test_support/facility.h"

namespace platform {
namespace {

using testing::xdotool;

HotkeyCombination combination(std::string_view key, std::uint8_t modifiers) {
  return {physical_key_from_name(key)->usage, modifiers};
}

class X11GlobalHotkeysTest : public testing::X11DisplayTest {
 protected:
  void SetUp() override {
    X11DisplayTest::SetUp();
    if (!ready()) return;
    if (!xdotool({"getmouselocation"})) ORVELXR_FACILITY_SKIP() << "xdotool is not installed";
    hotkeys_ = x11::make_global_hotkeys();
  }
  std::function<void()> counter(std::atomic<int>& count) {
    return [&count] { ++count; };
  }
  std::shared_ptr<GlobalHotkeys> hotkeys_;
};

TEST_F(X11GlobalHotkeysTest, a_pressed_combination_fires_with_and_without_lock_keys) {
  using namespace hotkey_modifier;
  std::atomic<int> k{0}, j{0};
  ASSERT_TRUE(hotkeys_->register_hotkey("k", combination("KeyK", kControl | kAlt), counter(k)));
  ASSERT_TRUE(hotkeys_->register_hotkey("j", combination("KeyJ", kControl | kAlt), counter(j)));

  ASSERT_TRUE(xdotool({"key", "ctrl+alt+k"}));
  EXPECT_TRUE(test_support::eventually([&] { return k == 1; }));
  ASSERT_TRUE(xdotool({"key", "Num_Lock", "key", "ctrl+alt+k"}));
  EXPECT_TRUE(test_support::eventually([&] { return k == 2; }));
  ASSERT_TRUE(xdotool({"key", "Caps_Lock", "key", "ctrl+alt+k"}));
  EXPECT_TRUE(test_support::eventually([&] { return k == 3; }));
  // Other modifiers are another combination.
  ASSERT_TRUE(xdotool({"key", "Caps_Lock", "key", "Num_Lock", "key", "ctrl+shift+alt+k"}));
  ASSERT_TRUE(xdotool({"key", "ctrl+alt+j"}));
  EXPECT_TRUE(test_support::eventually([&] { return j == 1; }));
  EXPECT_EQ(k, 3);
}

TEST_F(X11GlobalHotkeysTest, a_held_key_fires_once) {
  std::atomic<int> presses{0};
  ASSERT_TRUE(hotkeys_->register_hotkey(
      "r", combination("KeyR", hotkey_modifier::kControl | hotkey_modifier::kShift),
      counter(presses)));
  // Held for a second, the key repeats on the server.
  ASSERT_TRUE(
      xdotool({"keydown", "ctrl+shift+r", "sleep", "1", "keyup", "r", "keyup", "ctrl+shift"}));
  ASSERT_TRUE(test_support::eventually([&] { return presses == 1; }));
  ASSERT_TRUE(xdotool({"key", "ctrl+shift+r"}));
  EXPECT_TRUE(test_support::eventually([&] { return presses == 2; }));
}

TEST_F(X11GlobalHotkeysTest, unregistering_releases_every_grab_and_handler) {
  std::atomic<int> first{0}, second{0};
  const auto ctrl_f7 = combination("F7", hotkey_modifier::kControl);
  ASSERT_TRUE(hotkeys_->register_hotkey("f", ctrl_f7, counter(first)));
  ASSERT_TRUE(hotkeys_->unregister_all());
  // Another program can take the combination now, and only it sees the press.
  const auto other = x11::make_global_hotkeys();
  ASSERT_TRUE(other->register_hotkey("f", ctrl_f7, counter(second)));
  ASSERT_TRUE(xdotool({"key", "ctrl+F7"}));
  EXPECT_TRUE(test_support::eventually([&] { return second == 1; }));
  EXPECT_EQ(first, 0);
}

TEST_F(X11GlobalHotkeysTest, a_combination_another_client_holds_is_busy_and_nothing_is_kept) {
  const int keycode = XKeysymToKeycode(display_, XStringToKeysym("F8"));
  // Only the Num Lock variant is taken, so the refusal comes after two variants were grabbed.
  XGrabKey(display_, keycode, ControlMask | Mod2Mask, DefaultRootWindow(display_), True,
           GrabModeAsync, GrabModeAsync);
  XSync(display_, False);
  const auto ctrl_f8 = combination("F8", hotkey_modifier::kControl);
  const auto result = hotkeys_->register_hotkey("f8", ctrl_f8, [] {});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, ErrorKind::Busy);

  XUngrabKey(display_, keycode, ControlMask | Mod2Mask, DefaultRootWindow(display_));
  XSync(display_, False);
  EXPECT_TRUE(x11::make_global_hotkeys()->register_hotkey("f8", ctrl_f8, [] {}));

  const auto fn = hotkeys_->register_hotkey("fn", combination("KeyA", hotkey_modifier::kFn), [] {});
  ASSERT_FALSE(fn);
  EXPECT_EQ(fn.error().kind, ErrorKind::NotSupported);
}

}  // namespace
}  // namespace platform
