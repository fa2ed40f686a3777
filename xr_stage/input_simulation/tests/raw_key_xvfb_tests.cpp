// On a real X server: raw keys given to `simulate` reach the focused window as the X key they
// name, and the ones that name none are refused with nothing sent.

#include <poll.h>

#include <cstdint>
#include <memory>
#include <optional>

#include <gtest/gtest.h>

#include "platform/linux/xtest_injector.h"
#include "shared/test_support/facility.h"
#include "shared/test_support/scoped_facility.h"
#include "shared/test_support/xvfb_server.h"
#include "xr_stage/input_simulation/input_simulation.h"

// Last: Xlib's macros would clash with the names above.
#include <X11/Xlib.h>
#include <X11/keysym.h>

// Xlib's event type macros take the names of the simulation's key events.
constexpr int kXKeyPress = KeyPress;
constexpr int kXKeyRelease = KeyRelease;
#undef KeyPress
#undef KeyRelease

namespace xr_stage::input_simulation {
namespace {

namespace ev = sim_event;

class RawKeysOnX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test_support::XvfbServer::installed()) ORVELXR_FACILITY_SKIP() << "no Xvfb";
    server_ = test_support::XvfbServer::start();
    ASSERT_TRUE(server_);
    env_ = std::make_unique<test_support::DisplayEnvironment>(*server_);
    auto injector = platform::x11::make_input_injector();
    ASSERT_TRUE(injector) << injector.error().text;
    injector_.emplace(platform::set_input_injector, *injector);
    display_ = XOpenDisplay(server_->display().c_str());
    ASSERT_NE(display_, nullptr);
    window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 320, 240, 0, 0, 0);
    XSelectInput(display_, window_, KeyPressMask | KeyReleaseMask | StructureNotifyMask);
    XMapWindow(display_, window_);
    XEvent e;
    do {
      ASSERT_TRUE(next_event(e));
    } while (e.type != MapNotify);
    XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
    XSync(display_, False);
  }
  void TearDown() override {
    if (display_ != nullptr) XCloseDisplay(display_);
  }

  // The window's next event; none when none comes within a generous bound (a lost event).
  bool next_event(XEvent& e) {
    while (XPending(display_) == 0) {
      pollfd fd{ConnectionNumber(display_), POLLIN, 0};
      if (poll(&fd, 1, 20000) <= 0) return false;
    }
    XNextEvent(display_, &e);
    return true;
  }
  // The keycode of the next key event, which must be of `type`.
  std::optional<unsigned int> next_key(int type) {
    XEvent e;
    if (!next_event(e) || e.type != type) return std::nullopt;
    return e.xkey.keycode;
  }

  std::unique_ptr<test_support::XvfbServer> server_;
  std::unique_ptr<test_support::DisplayEnvironment> env_;
  std::optional<test_support::ScopedFacility<platform::InputInjector>> injector_;
  Display* display_ = nullptr;
  ::Window window_ = 0;
};

TEST_F(RawKeysOnX11, each_kind_arrives_as_its_x_key_or_is_refused) {
  const unsigned int key_a = XKeysymToKeycode(display_, XK_a);
  const unsigned int escape = XKeysymToKeycode(display_, XK_Escape);
  ASSERT_NE(key_a, 0u);
  struct Case {
    RawKey raw;
    unsigned int keycode;  // 0: refused
  };
  const Case cases[] = {
      {{RawKey::LinuxXorgKeycode, 38}, 38},
      {{RawKey::LinuxXorgKeycode, 24}, 24},
      {{RawKey::LinuxConsoleKeycode, 30}, key_a},  // evdev KEY_A
      {{RawKey::ScanCode, 0x01}, escape},
      {{RawKey::WinVirtualKeycode, 0x41}, key_a},
      {{RawKey::LinuxXorgKeycode, 7}, 0},
      {{RawKey::LinuxXorgKeycode, 256}, 0},
      {{RawKey::LinuxConsoleKeycode, 0xFFFF}, 0},
      {{RawKey::ScanCode, 0}, 0},
      {{RawKey::ScanCode, 0xE01D}, 0},  // prefixed: no evdev counterpart by number
      {{RawKey::WinVirtualKeycode, 0xFF}, 0},
      {{RawKey::MacVirtualKeycode, 0}, 0},
  };
  for (const Case& c : cases) {
    const SimKey key = SimKey::raw(c.raw);
    SCOPED_TRACE(key_name(key));
    const auto pressed = simulate(ev::KeyPress{key});
    const auto released = simulate(ev::KeyRelease{key});
    if (c.keycode == 0) {
      EXPECT_FALSE(pressed);
      EXPECT_FALSE(released);
      continue;
    }
    ASSERT_TRUE(pressed) << pressed.error().detail;
    ASSERT_TRUE(released) << released.error().detail;
    EXPECT_EQ(next_key(kXKeyPress), c.keycode);
    EXPECT_EQ(next_key(kXKeyRelease), c.keycode);
  }
  // The refused keys sent nothing: a named key sent last is the next event the window hears.
  ASSERT_TRUE(simulate(ev::KeyPress{SimKey::Escape}));
  ASSERT_TRUE(simulate(ev::KeyRelease{SimKey::Escape}));
  EXPECT_EQ(next_key(kXKeyPress), escape);
}

}  // namespace
}  // namespace xr_stage::input_simulation
