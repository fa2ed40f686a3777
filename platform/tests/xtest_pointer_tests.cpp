// The XTest injector against a real X server: a relative move lands where the pointer was plus
// the step, and without a display the injector cannot be made.
#include <stdlib.h>

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/fake/fake_input_injector.h"
#include "platform/linux/xtest_injector.h"
#include "shared/test_support/facility.h"
#include "shared/test_support/scoped_env.h"
#include "shared/test_support/xvfb_server.h"

#include <X11/Xlib.h>

namespace platform {
namespace {

struct Point {
  int x = 0;
  int y = 0;
  bool operator==(const Point&) const = default;
};

Point pointer(Display* display) {
  Window root = 0, child = 0;
  int root_x = 0, root_y = 0, x = 0, y = 0;
  unsigned int mask = 0;
  XQueryPointer(display, DefaultRootWindow(display), &root, &child, &root_x, &root_y, &x, &y,
                &mask);
  return {root_x, root_y};
}

InputEvent move(InputEvent::Kind kind, int x, int y) {
  InputEvent event;
  event.kind = kind;
  event.x = x;
  event.y = y;
  return event;
}

TEST(XTestPointer, a_relative_move_shifts_the_real_pointer_by_the_step) {
  if (!test_support::XvfbServer::installed()) ORVELXR_FACILITY_SKIP() << "Xvfb is not installed";
  auto server = test_support::XvfbServer::start();
  ASSERT_TRUE(server) << "Xvfb did not start";
  test_support::DisplayEnvironment display_environment(*server);
  auto injector = x11::make_input_injector();
  ASSERT_TRUE(injector) << injector.error().text;
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);

  ASSERT_TRUE((*injector)->send(move(InputEvent::Kind::MoveTo, 500, 400)));
  EXPECT_EQ(pointer(display), (Point{500, 400}));
  // Steps in both directions, small and large, and one that runs into the screen's edge.
  struct Step {
    int dx, dy;
    Point expected;
  };
  for (const Step& s : {Step{1, 0, {501, 400}}, Step{-3, 2, {498, 402}}, Step{-40, -25, {458, 377}},
                        Step{0, -1000, {458, 0}}}) {
    ASSERT_TRUE((*injector)->send(move(InputEvent::Kind::MoveBy, s.dx, s.dy)));
    EXPECT_EQ(pointer(display), s.expected) << s.dx << "," << s.dy;
    // The injector reads back the same place.
    EXPECT_EQ((*injector)->pointer_position(), (DesktopPoint{s.expected.x, s.expected.y}));
  }
  XCloseDisplay(display);
}

TEST(XTestPointer, without_a_display_the_injector_is_not_made) {
  const auto injector = [] {
    test_support::ScopedEnv no_display("DISPLAY", std::nullopt);
    return x11::make_input_injector();
  }();
  ASSERT_FALSE(injector);
  EXPECT_EQ(injector.error().text, "cannot open the X display");
}

TEST(FakePointer, reads_back_the_last_desktop_move_or_what_the_test_set) {
  FakeInputInjector fake;
  EXPECT_FALSE(fake.pointer_position());
  fake.set_pointer_position(DesktopPoint{7, 8});
  EXPECT_EQ(fake.pointer_position(), (DesktopPoint{7, 8}));
  ASSERT_TRUE(fake.send(move(InputEvent::Kind::MoveTo, 500, 400)));
  ASSERT_TRUE(fake.send(move(InputEvent::Kind::MoveBy, 1, 1)));  // relative steps are not followed
  EXPECT_EQ(fake.pointer_position(), (DesktopPoint{500, 400}));
  fake.add_window(3);
  ASSERT_TRUE(fake.post_to_window(3, move(InputEvent::Kind::MoveTo, 1, 2)));  // not the desktop
  EXPECT_EQ(fake.pointer_position(), (DesktopPoint{500, 400}));
}

}  // namespace
}  // namespace platform
