// Input posted to one window: where the window is on the screen it arrives as the desktop's own
// input, which programs that ignore sent events (a default xterm) act on; elsewhere it is sent
// to the window as before.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/linux/xtest_injector.h"
#include "platform/tests/x11_display_test.h"
#include "shared/test_support/eventually.h"
#include "shared/test_support/facility.h"
#include "shared/test_support/png_file.h"
#include "shared/test_support/temp_folder.h"
#include "shared/test_support/xterm.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace platform {
namespace {

using namespace std::chrono_literals;

InputEvent key(InputEvent::Kind kind, KeySym keysym) {
  InputEvent e;
  e.kind = kind;
  e.keysym = static_cast<std::uint32_t>(keysym);
  return e;
}
InputEvent at(InputEvent::Kind kind, int x, int y) {
  InputEvent e;
  e.kind = kind;
  e.x = x;
  e.y = y;
  return e;
}

class XTestWindowDelivery : public testing::X11DisplayTest {
 protected:
  void SetUp() override {
    X11DisplayTest::SetUp();
    if (!ready()) return;
    auto made = x11::make_input_injector();
    ASSERT_TRUE(made) << made.error().text;
    injector = *made;
  }
  void post(::Window w, const InputEvent& e) {
    ASSERT_TRUE(injector->post_to_window(w, e)) << static_cast<int>(e.kind);
  }
  void type(::Window w, const std::string& letters, std::uint8_t modifiers = 0) {
    for (const char c : letters) {
      const KeySym s = c == ' ' ? XK_space : static_cast<KeySym>(c);
      InputEvent down = key(InputEvent::Kind::KeyDown, s);
      down.modifiers = modifiers;
      post(w, down);
      post(w, key(InputEvent::Kind::KeyUp, s));
    }
  }

  // The window as it shows now, saved in the build's screenshots folder (beside the tests one).
  void save_screenshot(::Window w, const std::string& name) {
    XWindowAttributes a{};
    ASSERT_NE(XGetWindowAttributes(display_, w, &a), 0);
    XImage* image = XGetImage(display_, w, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    std::vector<std::uint8_t> rgba;
    for (int y = 0; y < a.height; ++y) {
      for (int x = 0; x < a.width; ++x) {
        const unsigned long p = XGetPixel(image, x, y);
        rgba.insert(rgba.end(),
                    {static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
                     static_cast<std::uint8_t>(p), 255});
      }
    }
    XDestroyImage(image);
    const auto folder =
        std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "screenshots";
    EXPECT_TRUE(test_support::save_png(folder / name, static_cast<std::uint32_t>(a.width),
                                       static_cast<std::uint32_t>(a.height), rgba));
  }

  std::shared_ptr<InputInjector> injector;
};

TEST_F(XTestWindowDelivery, typing_and_a_double_click_reach_a_default_xterm) {
  if (!ready()) return;
  if (!test_support::Xterm::installed()) ORVELXR_FACILITY_SKIP() << "xterm is not installed";
  test_support::TempFolder folder;
  auto xterm = test_support::Xterm::start("delivery-test", folder.path());
  ASSERT_TRUE(xterm);
  const ::Window window = xterm->window();
  ASSERT_NE(window, 0u);
  // Typed again until the shell, which may not read yet, has run it.
  ASSERT_TRUE(test_support::eventually(
      [&] {
        type(window, "touch ready");
        post(window, key(InputEvent::Kind::KeyDown, XK_Return));
        post(window, key(InputEvent::Kind::KeyUp, XK_Return));
        return test_support::eventually([&] { return std::filesystem::exists(folder / "ready"); },
                                        500ms);
      },
      10s));
  // A key sent with Shift held makes a capital, and the Shift goes with it; a key sent without
  // Shift stays small while the user already holds Shift for a later key, which stays held; a
  // key the desktop still holds (the user's own press, not let go yet) is typed all the same.
  // The file's name says the keys arrived in order.
  type(window, "touch ");
  post(window, key(InputEvent::Kind::KeyDown, XK_Shift_L));
  type(window, "a", ShiftHeld);
  post(window, key(InputEvent::Kind::KeyUp, XK_Shift_L));
  type(window, "b");
  const KeyCode shift = XKeysymToKeycode(display_, XK_Shift_L);
  XTestFakeKeyEvent(display_, shift, True, CurrentTime);
  XSync(display_, False);
  type(window, "c");
  char down[32] = {};
  XQueryKeymap(display_, down);
  EXPECT_TRUE((down[shift / 8] >> (shift % 8)) & 1);
  XTestFakeKeyEvent(display_, shift, False, CurrentTime);
  XSetInputFocus(display_, None, RevertToNone, CurrentTime);  // the held press goes nowhere
  const KeyCode held = XKeysymToKeycode(display_, XK_x);
  XTestFakeKeyEvent(display_, held, True, CurrentTime);
  XSync(display_, False);
  type(window, "x");
  XTestFakeKeyEvent(display_, held, False, CurrentTime);
  XSync(display_, False);
  post(window, key(InputEvent::Kind::KeyDown, XK_Return));
  post(window, key(InputEvent::Kind::KeyUp, XK_Return));
  EXPECT_TRUE(test_support::eventually([&] { return std::filesystem::exists(folder / "Abcx"); }));
  save_screenshot(window, "xterm_typed_into.png");

  // A double click on the text selects a word: xterm then owns the primary selection.
  ASSERT_EQ(XGetSelectionOwner(display_, XA_PRIMARY), None);
  for (int i = 0; i < 2; ++i) {
    post(window, at(InputEvent::Kind::MoveTo, 40, 8));
    post(window, at(InputEvent::Kind::ButtonDown, 40, 8));
    post(window, at(InputEvent::Kind::ButtonUp, 40, 8));
  }
  EXPECT_TRUE(
      test_support::eventually([&] { return XGetSelectionOwner(display_, XA_PRIMARY) != None; }));
}

// A window of the test's own that tells whether a key and a click reached it sent or real.
struct Recorder {
  Display* d;
  ::Window w;
  Recorder(Display* display, int x, int y)
      : d(display),
        w(XCreateSimpleWindow(display, DefaultRootWindow(display), x, y, 200, 100, 0, 0,
                              0xFFFFFF)) {
    XSelectInput(d, w, KeyPressMask | ButtonPressMask);
    XMapWindow(d, w);
    XSync(d, False);
  }
  // Whether the next event of `type` came sent; none when none came.
  std::optional<bool> sent(int type) {
    std::optional<bool> result;
    test_support::eventually([&] {
      while (XPending(d) > 0) {
        XEvent e;
        XNextEvent(d, &e);
        if (e.type == type) result = e.xany.send_event != 0;
      }
      return result.has_value();
    });
    return result;
  }
};

TEST_F(XTestWindowDelivery, a_window_not_on_the_screen_or_a_held_pointer_gets_sent_events) {
  if (!ready()) return;
  struct Case {
    const char* name;
    int x, y;  // where the window is
    bool grab_pointer;
    bool grab_keyboard;
    bool click_sent, key_sent;
  };
  const Case cases[] = {
      {"on the screen", 300, 300, false, false, false, false},
      {"off the screen", -1000, 300, false, false, true, false},
      {"pointer held by another program", 300, 300, true, false, true, false},
      {"keyboard held by another program", 300, 300, false, true, false, true},
  };
  for (const Case& c : cases) {
    Recorder window(display_, c.x, c.y);
    // The other program's grab, on a connection of its own.
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    if (c.grab_pointer) {
      ASSERT_EQ(XGrabPointer(other, DefaultRootWindow(other), False, 0, GrabModeAsync,
                             GrabModeAsync, None, None, CurrentTime),
                GrabSuccess);
    }
    if (c.grab_keyboard) {
      ASSERT_EQ(XGrabKeyboard(other, DefaultRootWindow(other), False, GrabModeAsync, GrabModeAsync,
                              CurrentTime),
                GrabSuccess);
    }
    XSync(other, False);
    post(window.w, at(InputEvent::Kind::ButtonDown, 20, 20));
    post(window.w, at(InputEvent::Kind::ButtonUp, 20, 20));
    EXPECT_EQ(window.sent(ButtonPress), c.click_sent) << c.name;
    post(window.w, key(InputEvent::Kind::KeyDown, XK_a));
    post(window.w, key(InputEvent::Kind::KeyUp, XK_a));
    EXPECT_EQ(window.sent(KeyPress), c.key_sent) << c.name;
    XCloseDisplay(other);
    XDestroyWindow(display_, window.w);
    XSync(display_, False);
  }
}

}  // namespace
}  // namespace platform
