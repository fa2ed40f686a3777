// The X11 capture picker against a real X server: a click on a window picks that window, a click
// on the desktop picks the monitor under it by the monitor facility's id, Escape cancels.
#include <stdlib.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "platform/capture_targets.h"
#include "platform/linux/x11_capture_targets.h"
#include "platform/linux/xrandr_monitors.h"
#include "platform/monitors.h"
#include "platform/tests/x11_display_test.h"
#include "shared/test_support/scoped_facility.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace platform {
namespace {

using namespace std::chrono_literals;
using Picked = Result<std::vector<CaptureTarget>>;

class X11CapturePicker : public testing::X11DisplayTest {
 protected:
  void SetUp() override {
    X11DisplayTest::SetUp();
    if (!ready()) return;
    monitors_ = std::make_unique<test_support::ScopedFacility<platform::MonitorFacility>>(
        platform::set_monitor_facility, xrandr::make_monitor_facility());
  }
  void TearDown() override {
    monitors_.reset();
    X11DisplayTest::TearDown();
  }

  // Starts the picker and waits until it holds the pointer, so that the next click is its.
  std::future<Picked> start_picker() {
    auto picked = std::async(std::launch::async, [] {
      return x11::make_capture_targets()->run_target_picker(std::nullopt);
    });
    for (int i = 0; i < 1000; ++i) {  // up to 10 s: a loaded machine starts threads late
      const int grab = XGrabPointer(display_, DefaultRootWindow(display_), False, 0, GrabModeAsync,
                                    GrabModeAsync, 0, 0, CurrentTime);
      if (grab == AlreadyGrabbed) break;
      if (grab == GrabSuccess) XUngrabPointer(display_, CurrentTime);
      XSync(display_, False);
      std::this_thread::sleep_for(10ms);
    }
    return picked;
  }

  void click_at(int x, int y) {
    XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
    XTestFakeButtonEvent(display_, Button1, True, CurrentTime);
    XTestFakeButtonEvent(display_, Button1, False, CurrentTime);
    XSync(display_, False);
  }

  std::unique_ptr<test_support::ScopedFacility<platform::MonitorFacility>> monitors_;
};

TEST_F(X11CapturePicker, a_click_on_a_window_picks_it_with_its_place_and_size) {
  const Window window =
      XCreateSimpleWindow(display_, DefaultRootWindow(display_), 100, 120, 200, 150, 0, 0, 0);
  XMapWindow(display_, window);
  XSync(display_, False);
  auto picked = start_picker();
  click_at(150, 170);
  ASSERT_EQ(picked.wait_for(5s), std::future_status::ready);
  const Picked result = picked.get();
  ASSERT_TRUE(result) << result.error().text;
  ASSERT_EQ(result->size(), 1u);
  const CaptureTarget& target = result->front();
  EXPECT_TRUE(target.is_window);
  EXPECT_EQ(target.id, static_cast<std::uint32_t>(window));
  EXPECT_EQ(target.first_pair, (std::pair{100, 120}));
  EXPECT_EQ(target.second_pair, (std::pair{200, 150}));
}

TEST_F(X11CapturePicker, a_click_on_the_desktop_picks_the_monitor_under_it) {
  auto listed = monitor_facility()->monitors();
  ASSERT_TRUE(listed && !listed->empty());
  const MonitorInfo& monitor = listed->front();
  auto picked = start_picker();
  click_at(monitor.rect.x + 5, monitor.rect.y + 5);
  ASSERT_EQ(picked.wait_for(5s), std::future_status::ready);
  const Picked result = picked.get();
  ASSERT_TRUE(result) << result.error().text;
  ASSERT_EQ(result->size(), 1u);
  const CaptureTarget& target = result->front();
  EXPECT_FALSE(target.is_window);
  EXPECT_EQ(target.id, static_cast<std::uint32_t>(monitor.id));
  EXPECT_EQ(target.title, monitor.device_name);
  EXPECT_EQ(target.second_pair, (std::pair{static_cast<std::int32_t>(monitor.rect.width),
                                           static_cast<std::int32_t>(monitor.rect.height)}));
}

TEST_F(X11CapturePicker, escape_cancels) {
  auto picked = start_picker();
  const KeyCode escape = XKeysymToKeycode(display_, XK_Escape);
  XTestFakeKeyEvent(display_, escape, True, CurrentTime);
  XTestFakeKeyEvent(display_, escape, False, CurrentTime);
  XSync(display_, False);
  ASSERT_EQ(picked.wait_for(5s), std::future_status::ready);
  const Picked result = picked.get();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, ErrorKind::Canceled);
  EXPECT_EQ(result.error().text, kPickerCanceled);
}

}  // namespace
}  // namespace platform
