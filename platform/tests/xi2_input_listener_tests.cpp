// The desktop listener against a real X server: keys and buttons injected with XTest while
// another window has the focus are reported once each, by physical key, and still reach that
// window; pointer motion is not reported, and only the kinds asked for are.
#include <chrono>
#include <mutex>
#include <ostream>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/fake/fake_global_input.h"
#include "platform/linux/xi2_input_listener.h"
#include "platform/tests/x11_display_test.h"
#include "shared/test_support/eventually.h"
#include "shared/test_support/scoped_env.h"

// Last: Xlib's macros would clash with the names above.
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace platform {
namespace {

using Kind = GlobalInputEvent::Kind;

}  // namespace

void PrintTo(const GlobalInputEvent& e, std::ostream* os) {
  *os << "{" << static_cast<int>(e.kind) << ", " << e.keycode << ", \"" << e.key_name << "\", "
      << e.keysym << ", " << e.button << "}";
}

namespace {

class Xi2InputListenerTest : public testing::X11DisplayTest {
 protected:
  void SetUp() override {
    X11DisplayTest::SetUp();
    if (!ready()) return;
    focused_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 400, 300, 0, 0, 0);
    XSelectInput(display_, focused_, KeyPressMask | ButtonPressMask);
    XMapWindow(display_, focused_);
    XSync(display_, False);
    XSetInputFocus(display_, focused_, RevertToParent, CurrentTime);
    XWarpPointer(display_, 0, focused_, 0, 0, 0, 0, 100, 100);
    XSync(display_, False);
  }
  void TearDown() override {
    if (listener_.joinable()) {
      listener_.request_stop();
      listener_.join();
    }
    X11DisplayTest::TearDown();
  }

  void start(bool keys, bool buttons) {
    listener_ = std::jthread([this, keys, buttons](std::stop_token stop) {
      auto listener = x11::make_xi2_input_listener();
      result_ = listener->listen(
          [this](const GlobalInputEvent& e) {
            std::lock_guard lock(mutex_);
            received_.push_back(e);
          },
          keys, buttons, stop);
    });
    // The selection is made on the listener's own connection: type until it hears.
    ASSERT_TRUE(test_support::eventually([&] {
      tap_key(XK_F12);
      std::lock_guard lock(mutex_);
      return !received_.empty();
    }));
  }
  void tap_key(KeySym keysym) {
    const auto code = XKeysymToKeycode(display_, keysym);
    XTestFakeKeyEvent(display_, code, True, 0);
    XTestFakeKeyEvent(display_, code, False, 0);
    XSync(display_, False);
  }
  // What was heard, without the F12 taps that waited for the listener.
  std::vector<GlobalInputEvent> received() {
    std::lock_guard lock(mutex_);
    std::vector<GlobalInputEvent> out;
    for (const auto& e : received_) {
      if (e.key_name != "FK12") out.push_back(e);
    }
    return out;
  }
  int focused_window_events(int type) {
    XSync(display_, False);
    int n = 0;
    XEvent event;
    while (XCheckWindowEvent(display_, focused_, KeyPressMask | ButtonPressMask, &event)) {
      if (event.type == type) ++n;
    }
    return n;
  }

  ::Window focused_ = 0;
  std::jthread listener_;
  std::mutex mutex_;
  std::vector<GlobalInputEvent> received_;
  Result<void> result_;
};

TEST_F(Xi2InputListenerTest, keys_and_buttons_are_heard_once_each_and_still_reach_the_focus) {
  if (!ready()) return;
  start(true, true);
  (void)focused_window_events(KeyPress);
  const auto e = XKeysymToKeycode(display_, XK_e);
  const auto super = XKeysymToKeycode(display_, XK_Super_L);
  XTestFakeKeyEvent(display_, super, True, 0);
  XTestFakeKeyEvent(display_, e, True, 0);
  XTestFakeKeyEvent(display_, e, False, 0);
  XTestFakeKeyEvent(display_, super, False, 0);
  XTestFakeMotionEvent(display_, -1, 150, 150, 0);
  XTestFakeButtonEvent(display_, 2, True, 0);
  XTestFakeButtonEvent(display_, 2, False, 0);
  XSync(display_, False);

  ASSERT_TRUE(test_support::eventually([&] { return received().size() >= 6; }));
  const std::vector<GlobalInputEvent> expected = {
      {Kind::KeyDown, super, "LWIN", XK_Super_L, 0},
      {Kind::KeyDown, e, "AD03", XK_e, 0},
      {Kind::KeyUp, e, "AD03", XK_e, 0},
      {Kind::KeyUp, super, "LWIN", XK_Super_L, 0},
      {Kind::ButtonDown, 0, "", 0, 2},
      {Kind::ButtonUp, 0, "", 0, 2},
  };
  EXPECT_EQ(received(), expected);
  // Nothing was taken from the window with the focus.
  EXPECT_EQ(focused_window_events(KeyPress), 2);
}

TEST_F(Xi2InputListenerTest, a_listener_for_buttons_hears_no_keys_and_stops_when_asked) {
  if (!ready()) return;
  listener_ = std::jthread([this](std::stop_token stop) {
    result_ = x11::make_xi2_input_listener()->listen(
        [this](const GlobalInputEvent& e) {
          std::lock_guard lock(mutex_);
          received_.push_back(e);
        },
        false, true, stop);
  });
  ASSERT_TRUE(test_support::eventually([&] {
    tap_key(XK_a);
    XTestFakeButtonEvent(display_, 9, True, 0);
    XTestFakeButtonEvent(display_, 9, False, 0);
    XSync(display_, False);
    return !received().empty();
  }));
  for (const auto& event : received()) EXPECT_EQ(event.button, 9u);
  listener_.request_stop();
  listener_.join();
  EXPECT_TRUE(result_.has_value());
}

TEST(Xi2InputListener, without_a_display_listening_fails_at_once) {
  test_support::ScopedEnv no_display("DISPLAY", std::nullopt);
  std::stop_source stop;
  const auto result = x11::make_xi2_input_listener()->listen([](const GlobalInputEvent&) {}, true,
                                                             true, stop.get_token());
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().kind, ErrorKind::NotSupported);
}

TEST(FakeGlobalInput, hands_out_the_queued_events_of_the_kinds_asked_for) {
  FakeGlobalInput fake;
  std::vector<GlobalInputEvent> heard;
  std::jthread listening([&](std::stop_token stop) {
    (void)fake.listen([&](const GlobalInputEvent& e) { heard.push_back(e); }, true, false, stop);
  });
  fake.push({Kind::ButtonDown, 0, "", 0, 2});
  fake.push({Kind::KeyDown, 26, "AD03", XK_e, 0});
  ASSERT_TRUE(test_support::eventually([&] { return fake.delivered() == 1; }));
  listening.request_stop();
  listening.join();
  EXPECT_EQ(heard, (std::vector<GlobalInputEvent>{{Kind::KeyDown, 26, "AD03", XK_e, 0}}));

  fake.fail_with({ErrorKind::NotSupported, "no desktop"});
  std::stop_source stop;
  EXPECT_FALSE(fake.listen([](const GlobalInputEvent&) {}, true, true, stop.get_token()));
}

}  // namespace
}  // namespace platform
