// The pointer-button grab against a real X server: xdotool's clicks and wheel steps reach the
// handler and not the window under the pointer, the horizontal wheel stays with the window, a
// release or a silent owner gives the buttons back, and a button another client holds is refused.
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/linux/x11_pointer_button_grab.h"
#include "platform/tests/x11_display_test.h"
#include "platform/tests/xdotool.h"
#include "shared/test_support/eventually.h"
#include "shared/test_support/facility.h"

namespace platform {
namespace {

using testing::xdotool;
using Kind = PointerButtonEvent::Kind;

PointerButtonEvent press(int button) { return {Kind::Button, button, true}; }
PointerButtonEvent release(int button) { return {Kind::Button, button, false}; }
PointerButtonEvent wheel(double delta_y) { return {Kind::Wheel, 0, false, delta_y}; }

class X11PointerButtonGrabTest : public testing::X11DisplayTest {
 protected:
  void SetUp() override {
    X11DisplayTest::SetUp();
    if (!ready()) return;
    if (!xdotool({"getmouselocation"})) ORVELXR_FACILITY_SKIP() << "xdotool is not installed";
    // A window under the pointer that would see every click the grab lets through.
    witness_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 800, 600, 0, 0, 0);
    XSelectInput(display_, witness_, ButtonPressMask | ButtonReleaseMask);
    XMapWindow(display_, witness_);
    XSync(display_, False);
    ASSERT_TRUE(xdotool({"mousemove", "200", "200"}));
  }

  PointerButtonGrab::Handler recorder() {
    return [this](const PointerButtonEvent& event) {
      std::lock_guard lock(mutex_);
      received_.push_back(event);
    };
  }
  std::vector<PointerButtonEvent> received() {
    std::lock_guard lock(mutex_);
    return received_;
  }
  // The X buttons of the presses the witness window has seen so far.
  std::vector<unsigned> witnessed() {
    XSync(display_, False);
    XEvent event;
    while (XCheckWindowEvent(display_, witness_, ButtonPressMask | ButtonReleaseMask, &event)) {
      if (event.type == ButtonPress) witnessed_.push_back(event.xbutton.button);
    }
    return witnessed_;
  }

  Window witness_ = 0;
  std::mutex mutex_;
  std::vector<PointerButtonEvent> received_;
  std::vector<unsigned> witnessed_;
};

TEST_F(X11PointerButtonGrabTest, buttons_and_wheel_reach_the_handler_and_no_window) {
  const auto grab = x11::make_pointer_button_grab(std::chrono::seconds(30));
  ASSERT_TRUE(grab->grab(recorder()));
  EXPECT_TRUE(grab->grabbed());
  // Left, right, middle, back, forward, a wheel notch away from the user and one toward them.
  ASSERT_TRUE(xdotool({"click", "1", "click", "3", "click", "2", "click", "8", "click", "9",
                       "click", "4", "click", "5"}));
  const std::vector<PointerButtonEvent> expected{press(0), release(0), press(2),      release(2),
                                                 press(1), release(1), press(3),      release(3),
                                                 press(4), release(4), wheel(-100.0), wheel(100.0)};
  EXPECT_TRUE(test_support::eventually([&] { return received().size() >= expected.size(); }));
  EXPECT_EQ(received(), expected);
  // The horizontal wheel is not taken.
  ASSERT_TRUE(xdotool({"click", "6"}));
  EXPECT_TRUE(test_support::eventually([&] { return witnessed() == std::vector<unsigned>{6}; }));

  grab->release();
  EXPECT_FALSE(grab->grabbed());
  ASSERT_TRUE(xdotool({"click", "1"}));
  EXPECT_TRUE(test_support::eventually([&] { return witnessed() == std::vector<unsigned>{6, 1}; }));
  EXPECT_EQ(received().size(), expected.size());
}

TEST_F(X11PointerButtonGrabTest, a_silent_owner_loses_the_grab_until_it_speaks_again) {
  const auto grab = x11::make_pointer_button_grab(std::chrono::milliseconds(300));
  ASSERT_TRUE(grab->grab(recorder()));
  // Nobody keeps it alive: the desktop gets its clicks back.
  ASSERT_TRUE(test_support::eventually([&] { return !grab->grabbed(); }));
  ASSERT_TRUE(xdotool({"click", "1"}));
  EXPECT_TRUE(test_support::eventually([&] { return witnessed() == std::vector<unsigned>{1}; }));
  EXPECT_TRUE(received().empty());

  std::atomic<bool> beating{true};
  std::jthread heart([&] {
    while (beating) {
      grab->keep_alive();
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  });
  ASSERT_TRUE(test_support::eventually([&] { return grab->grabbed(); }));
  ASSERT_TRUE(xdotool({"click", "3"}));
  EXPECT_TRUE(test_support::eventually([&] { return received().size() == 2; }));
  EXPECT_EQ(received(), (std::vector{press(2), release(2)}));
  EXPECT_EQ(witnessed(), std::vector<unsigned>{1});
  beating = false;
}

TEST_F(X11PointerButtonGrabTest, a_button_another_client_holds_is_busy_and_nothing_is_kept) {
  XGrabButton(display_, 3, AnyModifier, DefaultRootWindow(display_), False, ButtonPressMask,
              GrabModeAsync, GrabModeAsync, None, None);
  XSync(display_, False);
  const auto grab = x11::make_pointer_button_grab(std::chrono::seconds(30));
  const auto result = grab->grab(recorder());
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, ErrorKind::Busy);
  EXPECT_FALSE(grab->grabbed());

  XUngrabButton(display_, 3, AnyModifier, DefaultRootWindow(display_));
  XSync(display_, False);
  // Left was taken before the refusal and given back: the window sees it.
  ASSERT_TRUE(xdotool({"click", "1"}));
  EXPECT_TRUE(test_support::eventually([&] { return witnessed() == std::vector<unsigned>{1}; }));
  EXPECT_TRUE(grab->grab(recorder()));
}

}  // namespace
}  // namespace platform
