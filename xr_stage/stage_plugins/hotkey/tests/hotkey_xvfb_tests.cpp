// On a real X server: the default hotkey (left Super then E) and the default mouse shortcut
// (the middle button), injected with XTest while a window of another client has the focus,
// reach the renderer as HotKeyEvent BackToRiRidid, and that window still gets the input.

#include <algorithm>
#include <memory>

#include <gtest/gtest.h>

#include "platform/linux/xi2_input_listener.h"
#include "shared/test_support/eventually.h"
#include "shared/test_support/facility.h"
#include "shared/test_support/scoped_facility.h"
#include "shared/test_support/xvfb_server.h"
#include "xr_stage/stage_plugins/hotkey/tests/hotkey_test_app.h"

// Last: Xlib's macros would clash with the names above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace xr_stage::stage_plugins::hotkey {
namespace {

using common_kox::data::HotKeyAction;

class HotkeyOnX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test_support::XvfbServer::installed()) ORVELXR_FACILITY_SKIP() << "no Xvfb";
    server_ = test_support::XvfbServer::start();
    ASSERT_TRUE(server_);
    env_ = std::make_unique<test_support::DisplayEnvironment>(*server_);
    display_ = XOpenDisplay(server_->display().c_str());
    ASSERT_NE(display_, nullptr);
    // Another application's window, with the keyboard focus and the pointer over it.
    other_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 640, 480, 0, 0, 0);
    XSelectInput(display_, other_, KeyPressMask | ButtonPressMask);
    XMapWindow(display_, other_);
    XSync(display_, False);
    XSetInputFocus(display_, other_, RevertToParent, CurrentTime);
    XWarpPointer(display_, 0, other_, 0, 0, 0, 0, 100, 100);
    XSync(display_, False);
    facility_ = std::make_unique<test_support::ScopedFacility<platform::GlobalInputListener>>(
        platform::set_global_input_listener, platform::x11::make_xi2_input_listener());
    app_ = std::make_unique<testing::HotkeyTestApp>();
    app_->start();
  }
  void TearDown() override {
    app_.reset();  // stops and joins the listener while the server still runs
    facility_.reset();
    if (display_ != nullptr) XCloseDisplay(display_);
    env_.reset();
  }

  bool fired_back_to_ar_space() {
    app_->frame();
    return std::count(app_->fired.begin(), app_->fired.end(), HotKeyAction::BackToRiRidid) > 0;
  }
  int presses_seen_by_the_other_window(int type) {
    XSync(display_, False);
    int n = 0;
    XEvent event;
    while (XCheckWindowEvent(display_, other_, KeyPressMask | ButtonPressMask, &event)) {
      if (event.type == type) ++n;
    }
    return n;
  }

  std::unique_ptr<test_support::XvfbServer> server_;
  std::unique_ptr<test_support::DisplayEnvironment> env_;
  Display* display_ = nullptr;
  ::Window other_ = 0;
  std::unique_ptr<test_support::ScopedFacility<platform::GlobalInputListener>> facility_;
  std::unique_ptr<testing::HotkeyTestApp> app_;
};

TEST_F(HotkeyOnX11, super_then_e_typed_into_another_window_reaches_back_to_ar_space) {
  const auto super = XKeysymToKeycode(display_, XK_Super_L);
  const auto e = XKeysymToKeycode(display_, XK_e);
  // The listener selects on its own connection: type until it hears.
  ASSERT_TRUE(test_support::eventually([&] {
    XTestFakeKeyEvent(display_, super, True, 0);
    XTestFakeKeyEvent(display_, e, True, 0);
    XTestFakeKeyEvent(display_, e, False, 0);
    XTestFakeKeyEvent(display_, super, False, 0);
    XSync(display_, False);
    return fired_back_to_ar_space();
  }));
  EXPECT_NE(app_->printed.find("Hotkey: Back to AR space\n"), std::string::npos);
  EXPECT_GT(presses_seen_by_the_other_window(KeyPress), 0);
}

TEST_F(HotkeyOnX11, a_middle_click_on_another_window_reaches_back_to_ar_space) {
  ASSERT_TRUE(test_support::eventually([&] {
    XTestFakeButtonEvent(display_, 2, True, 0);
    XTestFakeButtonEvent(display_, 2, False, 0);
    XSync(display_, False);
    return fired_back_to_ar_space();
  }));
  EXPECT_GT(presses_seen_by_the_other_window(ButtonPress), 0);
}

}  // namespace
}  // namespace xr_stage::stage_plugins::hotkey
