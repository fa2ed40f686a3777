// The X11 window facility against a real X server without a window manager: the top-level
// windows are the root's children, and moves go to them directly.
#include <signal.h>
#include <stdlib.h>

#include <array>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/linux/x11_windows.h"
#include "platform/processes.h"
#include "platform/tests/x11_display_test.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace platform {
namespace {

class X11WindowsTest : public testing::X11DisplayTest {
 protected:
  void SetUp() override {
    X11DisplayTest::SetUp();
    if (!ready()) return;
    owner_ = *spawn_detached({"sleep", "30"});
  }
  void TearDown() override {
    X11DisplayTest::TearDown();
    if (owner_ != 0) ::kill(static_cast<pid_t>(owner_), SIGKILL);
  }

  // A mapped top-level window that names itself and its process as applications do.
  Window make_window(const char* title, int x, int y, unsigned w, unsigned h) {
    Window window = XCreateSimpleWindow(display_, DefaultRootWindow(display_), x, y, w, h, 0, 0, 0);
    const Atom utf8 = XInternAtom(display_, "UTF8_STRING", False);
    XChangeProperty(display_, window, XInternAtom(display_, "_NET_WM_NAME", False), utf8, 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(title),
                    static_cast<int>(std::strlen(title)));
    const long pid = owner_;
    XChangeProperty(display_, window, XInternAtom(display_, "_NET_WM_PID", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&pid), 1);
    XMapWindow(display_, window);
    XSync(display_, False);
    return window;
  }

  std::optional<WindowInfo> find(DesktopWindows& facility, Window window) {
    auto windows = facility.windows();
    if (!windows) return std::nullopt;
    for (const auto& w : *windows) {
      if (w.handle == window) return w;
    }
    return std::nullopt;
  }

  std::uint32_t owner_ = 0;
};

TEST_F(X11WindowsTest, lists_windows_with_title_process_and_rectangle) {
  const Window editor = make_window("Editor ✓", 10, 20, 300, 200);
  auto facility = x11::make_desktop_windows();
  auto info = find(*facility, editor);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->title, "Editor ✓");
  EXPECT_EQ(info->process_id, owner_);
  EXPECT_TRUE(info->visible);
  EXPECT_FALSE(info->minimized);
  EXPECT_EQ(info->rect, (WindowRect{10, 20, 300, 200}));
  EXPECT_EQ(facility->window(editor)->title, "Editor ✓");

  XUnmapWindow(display_, editor);
  XSync(display_, False);
  EXPECT_FALSE(facility->window(editor)->visible);
  XDestroyWindow(display_, editor);
  XSync(display_, False);
  EXPECT_EQ(facility->window(editor), std::nullopt);
  EXPECT_EQ(find(*facility, editor), std::nullopt);
}

TEST_F(X11WindowsTest, moves_raises_and_focuses_a_window) {
  const Window window = make_window("Mover", 0, 0, 400, 300);
  auto facility = x11::make_desktop_windows();
  ASSERT_TRUE(facility->set_outer_rect(window, {500, 250, 640, 480}));
  ASSERT_TRUE(facility->activate(window));
  XSync(display_, False);
  Window root = 0;
  int x = 0, y = 0;
  unsigned w = 0, h = 0, border = 0, depth = 0;
  ASSERT_NE(XGetGeometry(display_, window, &root, &x, &y, &w, &h, &border, &depth), 0);
  EXPECT_EQ((std::array{x, y, int(w), int(h)}), (std::array{500, 250, 640, 480}));
  EXPECT_EQ(facility->foreground(), std::optional<std::uint64_t>(window));
  EXPECT_FALSE(facility->set_outer_rect(0x7FFFFF, {0, 0, 10, 10}));  // no such window
}

// What a window manager that ended leaves on the root: its check window and client list, now
// naming windows that are gone, and the hints it supported.
class StaleWindowManagerTest : public X11WindowsTest {
 protected:
  void set_windows(Window on, const char* property, std::vector<long> windows) {
    XChangeProperty(display_, on, XInternAtom(display_, property, False), XA_WINDOW, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(windows.data()),
                    static_cast<int>(windows.size()));
  }
  Window make_check_window() {
    const Window check = XCreateSimpleWindow(display_, root(), -10, -10, 1, 1, 0, 0, 0);
    set_windows(check, "_NET_SUPPORTING_WM_CHECK", {static_cast<long>(check)});
    set_windows(root(), "_NET_SUPPORTING_WM_CHECK", {static_cast<long>(check)});
    const long supported[] = {static_cast<long>(XInternAtom(display_, "_NET_ACTIVE_WINDOW", False)),
                              static_cast<long>(XInternAtom(display_, "_NET_CLIENT_LIST", False))};
    XChangeProperty(display_, root(), XInternAtom(display_, "_NET_SUPPORTED", False), XA_ATOM, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(supported), 2);
    XSync(display_, False);
    return check;
  }
  bool root_has(const char* property) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(display_, root(), XInternAtom(display_, property, False), 0, 1, False,
                       AnyPropertyType, &type, &format, &count, &left, &data);
    if (data != nullptr) XFree(data);
    return count > 0;
  }
  Window root() { return DefaultRootWindow(display_); }
};

TEST_F(StaleWindowManagerTest, a_live_announcement_stays_and_a_stale_one_goes) {
  const Window check = make_check_window();
  EXPECT_FALSE(x11::forget_stale_window_manager());
  EXPECT_TRUE(root_has("_NET_SUPPORTING_WM_CHECK"));
  // A root naming a window that does not name itself back is no window manager either.
  set_windows(check, "_NET_SUPPORTING_WM_CHECK", {0x7FFFFF});
  XSync(display_, False);
  EXPECT_TRUE(x11::forget_stale_window_manager());
  EXPECT_FALSE(root_has("_NET_SUPPORTING_WM_CHECK"));

  XDestroyWindow(display_, make_check_window());
  XSync(display_, False);
  EXPECT_TRUE(x11::forget_stale_window_manager());
  EXPECT_FALSE(root_has("_NET_SUPPORTING_WM_CHECK"));
  EXPECT_FALSE(x11::forget_stale_window_manager());  // nothing left to forget
}

TEST_F(StaleWindowManagerTest, the_windows_of_a_desktop_whose_manager_ended_are_still_found) {
  const Window check = make_check_window();
  const Window gone = make_window("Gone", 0, 0, 100, 100);
  set_windows(root(), "_NET_CLIENT_LIST", {static_cast<long>(gone)});
  set_windows(root(), "_NET_ACTIVE_WINDOW", {static_cast<long>(gone)});
  XDestroyWindow(display_, gone);
  XDestroyWindow(display_, check);
  const Window editor = make_window("Editor", 10, 20, 300, 200);
  auto facility = x11::make_desktop_windows();
  ASSERT_TRUE(find(*facility, editor));
  EXPECT_FALSE(find(*facility, gone));
  // Activation goes to the window itself, not to a manager that is not there to hear it.
  ASSERT_TRUE(facility->activate(editor));
  EXPECT_EQ(facility->foreground(), std::optional<std::uint64_t>(editor));
}

TEST_F(X11WindowsTest, the_largest_fitting_icon_comes_as_rgba) {
  const Window window = make_window("With icon", 0, 0, 100, 100);
  // Two images: 1 × 1, then 2 × 1; ARGB values.
  const long data[] = {1, 1, 0x11223344, 2, 1, static_cast<long>(0x80FF0000), 0x0000FF00};
  XChangeProperty(display_, window, XInternAtom(display_, "_NET_WM_ICON", False), XA_CARDINAL, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(data), 7);
  XSync(display_, False);
  auto icon = x11::make_desktop_windows()->icon(window);
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->width, 2u);
  EXPECT_EQ(icon->height, 1u);
  EXPECT_EQ(icon->rgba, (std::vector<std::uint8_t>{0xFF, 0, 0, 0x80, 0, 0xFF, 0, 0}));
}

TEST_F(X11WindowsTest, a_truncated_icon_is_refused) {
  const Window window = make_window("Bad icon", 0, 0, 100, 100);
  const long data[] = {64, 64, 0x11223344};  // claims 4096 pixels, holds one
  XChangeProperty(display_, window, XInternAtom(display_, "_NET_WM_ICON", False), XA_CARDINAL, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(data), 3);
  XSync(display_, False);
  EXPECT_EQ(x11::make_desktop_windows()->icon(window), std::nullopt);
}

}  // namespace
}  // namespace platform
