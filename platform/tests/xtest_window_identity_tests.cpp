// What the injectors tell about a window besides its handle, so that a reused handle can be
// told from the window it named before.
#include <stdlib.h>
#include <unistd.h>

#include <memory>

#include <gtest/gtest.h>

#include "platform/fake/fake_input_injector.h"
#include "platform/linux/xtest_injector.h"
#include "shared/test_support/facility.h"
#include "shared/test_support/xvfb_server.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace platform {
namespace {

TEST(XTestWindowIdentity, a_window_names_its_process_class_and_title_until_it_goes) {
  if (!test_support::XvfbServer::installed()) ORVELXR_FACILITY_SKIP() << "Xvfb is not installed";
  auto server = test_support::XvfbServer::start();
  ASSERT_TRUE(server) << "Xvfb did not start";
  test_support::DisplayEnvironment display_environment(*server);
  Display* d = XOpenDisplay(nullptr);
  ASSERT_NE(d, nullptr);
  const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 100, 80, 0, 0, 0);
  XClassHint hint{const_cast<char*>("editor"), const_cast<char*>("Editor")};
  XSetClassHint(d, w, &hint);
  const char title[] = "Notes \xC3\xA9t\xC3\xA9";  // UTF-8
  XChangeProperty(d, w, XInternAtom(d, "_NET_WM_NAME", False), XInternAtom(d, "UTF8_STRING", False),
                  8, PropModeReplace, reinterpret_cast<const unsigned char*>(title),
                  sizeof(title) - 1);
  const long pid = 31337;
  XChangeProperty(d, w, XInternAtom(d, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&pid), 1);
  const Window bare = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 10, 10, 0, 0, 0);
  XSync(d, False);

  {
    auto injector = x11::make_input_injector();
    ASSERT_TRUE(injector) << injector.error().text;
    EXPECT_EQ((*injector)->window_identity(w), (WindowIdentity{31337, "Editor", title}));
    EXPECT_EQ((*injector)->window_identity(bare), WindowIdentity{});
    XDestroyWindow(d, w);
    XSync(d, False);
    EXPECT_FALSE((*injector)->window_identity(w));
    EXPECT_FALSE((*injector)->window_identity(0));
    // The gone window's error is not left behind to fail the next, valid, call.
    EXPECT_EQ((*injector)->window_identity(bare), WindowIdentity{});
    EXPECT_FALSE((*injector)->window_identity(w));
    EXPECT_TRUE((*injector)->post_to_window(bare, InputEvent{}));
  }
  XCloseDisplay(d);
}

TEST(FakeWindowIdentity, a_window_added_again_says_what_it_says_now) {
  FakeInputInjector fake;
  EXPECT_FALSE(fake.window_identity(5));
  fake.add_window(5, {1, "A", "a"});
  EXPECT_EQ(fake.window_identity(5), (WindowIdentity{1, "A", "a"}));
  fake.add_window(5, {2, "B", "b"});
  EXPECT_EQ(fake.window_identity(5), (WindowIdentity{2, "B", "b"}));
  fake.remove_window(5);
  EXPECT_FALSE(fake.window_identity(5));
}

}  // namespace
}  // namespace platform
