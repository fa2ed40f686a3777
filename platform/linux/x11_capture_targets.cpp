#include "platform/linux/x11_capture_targets.h"

#include <chrono>
#include <thread>

#include "platform/linux/x11_session.h"
#include "platform/monitors.h"

// Last: Xlib's macros must not reach the headers above.
#include <X11/Xatom.h>
#include <X11/cursorfont.h>
#include <X11/keysym.h>

namespace platform::x11 {
namespace {

// A picker the user walks away from ends as a cancel instead of holding its thread for good.
constexpr auto kPickerTimeLimit = std::chrono::minutes(2);
// How long the picker waits for a pointer another client holds.
constexpr auto kGrabPatience = std::chrono::seconds(1);

// The first window at or below `window` (topmost first, depth first) that carries WM_STATE;
// 0 when none does. Window managers may wrap a client in more than one window.
::Window with_wm_state(Session& s, ::Window window, int depth) {
  if (s.cardinals(window, "WM_STATE", AnyPropertyType, 2)) return window;
  if (depth == 0) return 0;
  ::Window root = 0;
  ::Window parent = 0;
  ::Window* children = nullptr;
  unsigned int count = 0;
  ::Window found = 0;
  if (XQueryTree(s.display(), window, &root, &parent, &children, &count) != 0) {
    for (unsigned int i = count; i-- > 0 && found == 0;) {
      found = with_wm_state(s, children[i], depth - 1);
    }
  }
  if (children != nullptr) XFree(children);
  return found;
}

// The client window below a frame: the first descendant that carries WM_STATE.
::Window client_of(Session& s, ::Window frame) {
  const ::Window client = with_wm_state(s, frame, 8);
  return client != 0 ? client : frame;
}

// A click on the desktop picks the monitor under it, by the monitor facility's id, so that its
// capture finds that monitor again; the whole X screen when no monitor is listed there.
CaptureTarget describe_screen_at(Session& s, int x, int y) {
  CaptureTarget target;
  if (auto monitors = monitor_facility()->monitors()) {
    for (const MonitorInfo& m : *monitors) {
      const auto& r = m.rect;
      if (x >= r.x && y >= r.y && x < r.x + static_cast<std::int64_t>(r.width) &&
          y < r.y + static_cast<std::int64_t>(r.height)) {
        target.id = static_cast<std::uint32_t>(m.id);
        target.title = m.device_name;
        target.first_pair = std::pair{r.x, r.y};
        target.second_pair =
            std::pair{static_cast<std::int32_t>(r.width), static_cast<std::int32_t>(r.height)};
        return target;
      }
    }
  }
  const int screen = DefaultScreen(s.display());
  target.id = static_cast<std::uint32_t>(screen);
  target.title = "Screen " + std::to_string(screen);
  target.first_pair = std::pair{0, 0};
  target.second_pair =
      std::pair{DisplayWidth(s.display(), screen), DisplayHeight(s.display(), screen)};
  return target;
}

CaptureTarget describe_target(Session& s, ::Window picked, int click_x, int click_y) {
  CaptureTarget target;
  if (picked == 0) return describe_screen_at(s, click_x, click_y);
  const ::Window client = client_of(s, picked);
  target.id = static_cast<std::uint32_t>(client);
  target.is_window = true;
  if (auto title = s.text(client, "_NET_WM_NAME")) {
    target.title = *title;
  } else if (auto legacy = s.text(client, "WM_NAME")) {
    target.title = *legacy;
  }
  XWindowAttributes attributes{};
  int x = 0;
  int y = 0;
  ::Window child = 0;
  if (XGetWindowAttributes(s.display(), client, &attributes) != 0 &&
      XTranslateCoordinates(s.display(), client, s.root(), 0, 0, &x, &y, &child) != 0 &&
      s.take_error() == 0) {
    target.first_pair = std::pair{x, y};
    target.second_pair = std::pair{attributes.width, attributes.height};
  }
  return target;
}

class X11CaptureTargets final : public CaptureTargets {
 public:
  Result<bool> is_capture_supported() override {
    Session s;
    return s.ok();
  }

  Result<std::vector<CaptureTarget>> run_target_picker(const std::optional<std::string>&) override {
    Session s;
    if (!s.ok()) return fail(ErrorKind::Failed, "cannot open the X display");
    const Cursor cursor = XCreateFontCursor(s.display(), XC_crosshair);
    // Another client may hold the pointer for a moment (a menu closing): try again for a while.
    int grabbed = GrabNotViewable;
    const auto give_up = std::chrono::steady_clock::now() + kGrabPatience;
    do {
      grabbed = XGrabPointer(s.display(), s.root(), False, ButtonPressMask, GrabModeAsync,
                             GrabModeAsync, 0, cursor, CurrentTime);
      if (grabbed == GrabSuccess) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < give_up);
    if (grabbed != GrabSuccess) {
      XFreeCursor(s.display(), cursor);
      return fail(ErrorKind::Busy, "cannot grab the pointer for the picker");
    }
    XGrabKeyboard(s.display(), s.root(), False, GrabModeAsync, GrabModeAsync, CurrentTime);
    Result<std::vector<CaptureTarget>> result = fail(ErrorKind::Canceled, kPickerCanceled);
    const auto deadline = std::chrono::steady_clock::now() + kPickerTimeLimit;
    bool done = false;
    while (!done && std::chrono::steady_clock::now() < deadline) {
      while (!done && XPending(s.display()) > 0) {
        XEvent event;
        XNextEvent(s.display(), &event);
        if (event.type == ButtonPress) {
          done = true;
          if (event.xbutton.button == Button1) {
            result = std::vector<CaptureTarget>{describe_target(
                s, event.xbutton.subwindow, event.xbutton.x_root, event.xbutton.y_root)};
          }
        } else if (event.type == KeyPress && XLookupKeysym(&event.xkey, 0) == XK_Escape) {
          done = true;
        }
      }
      if (!done) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    XUngrabKeyboard(s.display(), CurrentTime);
    XUngrabPointer(s.display(), CurrentTime);
    XFreeCursor(s.display(), cursor);
    return result;
  }
};

}  // namespace

std::shared_ptr<CaptureTargets> make_capture_targets() {
  return std::make_shared<X11CaptureTargets>();
}

}  // namespace platform::x11
