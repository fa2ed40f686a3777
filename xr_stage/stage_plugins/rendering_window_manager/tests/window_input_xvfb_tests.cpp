// A click on the panel of a real X11 window reaches that window at the matching pixel, and a
// key typed during the lock follows it, through the XTest backend; a default xterm, which
// ignores sent events, gets them too.

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "engine/input/keyboard.h"
#include "platform/linux/xtest_injector.h"
#include "shared/test_support/eventually.h"
#include "shared/test_support/facility.h"
#include "shared/test_support/temp_folder.h"
#include "shared/test_support/xterm.h"
#include "shared/test_support/xvfb_server.h"
#include "xr_stage/stage_plugins/rendering_window_manager/tests/window_input_test_app.h"

// Last: Xlib's macros (None, KeyPress, ...) would clash with the names above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace xr_stage::stage_plugins::rendering_window_manager {
namespace {

using testing::WindowInputApp;

// A 320 × 200 window of our own that says who it is and listens for buttons and keys.
class TestWindow {
 public:
  explicit TestWindow(const std::string& display) : d_(XOpenDisplay(display.c_str())) {
    if (!d_) return;
    const int screen = DefaultScreen(d_);
    window_ = XCreateSimpleWindow(d_, RootWindow(d_, screen), 50, 60, 320, 200, 0,
                                  BlackPixel(d_, screen), WhitePixel(d_, screen));
    XSelectInput(d_, window_, ButtonPressMask | ButtonReleaseMask | KeyPressMask);
    XStoreName(d_, window_, "input test");
    XClassHint hint{const_cast<char*>("input_test"), const_cast<char*>("InputTest")};
    XSetClassHint(d_, window_, &hint);
    const long pid = ::getpid();
    XChangeProperty(d_, window_, XInternAtom(d_, "_NET_WM_PID", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&pid), 1);
    XMapWindow(d_, window_);
    XSync(d_, False);
  }
  ~TestWindow() {
    if (d_) XCloseDisplay(d_);
  }
  TestWindow(const TestWindow&) = delete;
  TestWindow& operator=(const TestWindow&) = delete;

  bool ok() const { return d_ != nullptr; }
  ::Window id() const { return window_; }
  ::Display* display() const { return d_; }

  /// The next event of `type`, waiting up to two seconds.
  std::optional<XEvent> next(int type) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < until) {
      while (XPending(d_) > 0) {
        XEvent e;
        XNextEvent(d_, &e);
        if (e.type == type) return e;
      }
      pollfd p{ConnectionNumber(d_), POLLIN, 0};
      poll(&p, 1, 50);
    }
    return std::nullopt;
  }

 private:
  ::Display* d_ = nullptr;
  ::Window window_ = 0;
};

TEST(WindowInputOnX11, a_click_on_the_panel_reaches_the_window_at_the_hit_pixel) {
  if (!test_support::XvfbServer::installed()) ORVELXR_FACILITY_SKIP() << "no Xvfb";
  auto server = test_support::XvfbServer::start();
  ASSERT_TRUE(server);
  test_support::DisplayEnvironment on_server(*server);
  TestWindow x(server->display());
  ASSERT_TRUE(x.ok());

  // Our own XTest injector, closed before the server stops (the process's one would outlive it).
  auto xtest = platform::x11::make_input_injector();
  ASSERT_TRUE(xtest) << xtest.error().text;
  WindowInputApp t;
  platform::set_input_injector(*xtest);
  const auto panel = t.spawn_panel(WindowInputApp::captured_window(x.id(), 320, 200));
  t.click(panel, {460, 250});
  ASSERT_TRUE(t.lock().active) << "the window was identified and clicked";

  const auto press = x.next(ButtonPress);
  ASSERT_TRUE(press);
  EXPECT_EQ(press->xbutton.window, x.id());
  EXPECT_EQ(press->xbutton.button, static_cast<unsigned>(Button1));
  // 3/4 across and 0.1296 down the 320 × 200 picture.
  EXPECT_EQ(press->xbutton.x, 240);
  EXPECT_EQ(press->xbutton.y, 26);
  EXPECT_TRUE(x.next(ButtonRelease));

  t.world().write_message(engine::input::KeyboardInput{
      engine::input::KeyCode::KeyA, engine::input::ButtonState::Pressed, false, t.window});
  t.app.update();
  const auto typed = x.next(KeyPress);
  ASSERT_TRUE(typed);
  EXPECT_EQ(typed->xkey.keycode, XKeysymToKeycode(x.display(), XK_a));
  EXPECT_EQ(typed->xkey.state, 0u);
  // With Shift held the window reads a capital letter.
  for (const auto key : {engine::input::KeyCode::ShiftLeft, engine::input::KeyCode::KeyB}) {
    t.world().write_message(
        engine::input::KeyboardInput{key, engine::input::ButtonState::Pressed, false, t.window});
  }
  t.app.update();
  const auto shift = x.next(KeyPress);
  ASSERT_TRUE(shift);
  auto shifted = x.next(KeyPress);
  ASSERT_TRUE(shifted);
  EXPECT_EQ(shifted->xkey.keycode, XKeysymToKeycode(x.display(), XK_b));
  EXPECT_EQ(shifted->xkey.state & ShiftMask, static_cast<unsigned>(ShiftMask));
  char text[8] = {};
  KeySym sym = 0;
  ASSERT_EQ(XLookupString(&shifted->xkey, text, sizeof text, &sym, nullptr), 1);
  EXPECT_EQ(text[0], 'B');
  EXPECT_TRUE(t.lock().active);
}

TEST(WindowInputOnX11, a_default_xterm_behind_a_locked_panel_gets_the_typing) {
  if (!test_support::XvfbServer::installed()) ORVELXR_FACILITY_SKIP() << "no Xvfb";
  if (!test_support::Xterm::installed()) ORVELXR_FACILITY_SKIP() << "no xterm";
  auto server = test_support::XvfbServer::start();
  ASSERT_TRUE(server);
  test_support::DisplayEnvironment on_server(*server);
  test_support::TempFolder folder;
  auto xterm = test_support::Xterm::start("panel-xterm", folder.path());
  ASSERT_TRUE(xterm);
  const unsigned long window = xterm->window();
  ASSERT_NE(window, 0u);
  ::Display* x = XOpenDisplay(nullptr);
  ASSERT_NE(x, nullptr);
  XWindowAttributes size{};
  ASSERT_NE(XGetWindowAttributes(x, window, &size), 0);

  auto xtest = platform::x11::make_input_injector();
  ASSERT_TRUE(xtest) << xtest.error().text;
  WindowInputApp t;
  platform::set_input_injector(*xtest);
  const auto panel = t.spawn_panel(WindowInputApp::captured_window(
      window, static_cast<std::uint32_t>(size.width), static_cast<std::uint32_t>(size.height)));
  t.click(panel, {400, 300});
  ASSERT_TRUE(t.lock().active);
  // Typed on the renderer's keyboard; again until the shell, which may not read yet, runs it.
  using engine::input::KeyCode;
  const auto press = [&](KeyCode key) {
    for (const auto state :
         {engine::input::ButtonState::Pressed, engine::input::ButtonState::Released}) {
      t.world().write_message(engine::input::KeyboardInput{key, state, false, t.window});
      t.app.update();
    }
  };
  const auto type = [&](std::string_view letters) {
    for (const char c : letters) {
      press(c == ' ' ? KeyCode(KeyCode::Space)
                     : KeyCode(static_cast<KeyCode::Code>(KeyCode::KeyA + (c - 'a'))));
    }
    press(KeyCode::Enter);
  };
  EXPECT_TRUE(test_support::eventually(
      [&] {
        type("touch typed");
        return test_support::eventually([&] { return std::filesystem::exists(folder / "typed"); },
                                        std::chrono::milliseconds(500));
      },
      std::chrono::seconds(10)));
  EXPECT_TRUE(t.lock().active);
  XCloseDisplay(x);
}

}  // namespace
}  // namespace xr_stage::stage_plugins::rendering_window_manager
