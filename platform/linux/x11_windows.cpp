#include "platform/linux/x11_windows.h"

#include <algorithm>
#include <array>
#include <climits>
#include <filesystem>
#include <system_error>

#include "platform/linux/x11_session.h"

// Last: Xlib's macros (None, Status) must not reach the headers above.
#include <X11/Xatom.h>
#include <X11/Xutil.h>

namespace platform::x11 {
namespace {

constexpr long kNetWmStateRemove = 0;
constexpr long kNetWmStateAdd = 1;
constexpr long kSourcePager = 2;  // EWMH: requests from a tool acting for the user
constexpr long kIconicState = 3;  // ICCCM WM_STATE

Error no_display() { return {ErrorKind::Failed, "cannot open the X display"}; }
Error x_error(int code) { return {ErrorKind::Failed, "X error " + std::to_string(code)}; }

bool has_atom(Session& s, ::Window window, const char* property, const char* wanted) {
  auto atoms = s.cardinals(window, property, XA_ATOM);
  if (!atoms) return false;
  return std::find(atoms->begin(), atoms->end(), s.atom(wanted)) != atoms->end();
}

struct Extents {
  long left = 0, right = 0, top = 0, bottom = 0;
};

Extents frame_extents(Session& s, ::Window window) {
  auto values = s.cardinals(window, "_NET_FRAME_EXTENTS", XA_CARDINAL, 4);
  if (!values || values->size() < 4) return {};
  auto clamp = [](unsigned long v) { return static_cast<long>(std::min<unsigned long>(v, 4096)); };
  return {clamp((*values)[0]), clamp((*values)[1]), clamp((*values)[2]), clamp((*values)[3])};
}

std::int32_t to_i32(long long v) {
  return static_cast<std::int32_t>(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
}

std::optional<WindowInfo> describe(Session& s, ::Window window) {
  XWindowAttributes attributes{};
  const bool described = XGetWindowAttributes(s.display(), window, &attributes) != 0;
  // Collected either way, so a window that went cannot drop the next one described.
  if (s.take_error() != 0 || !described) return std::nullopt;
  if (attributes.c_class != InputOutput || attributes.override_redirect) return std::nullopt;
  WindowInfo info;
  info.handle = window;
  if (auto pid = s.cardinals(window, "_NET_WM_PID", XA_CARDINAL, 1); pid && !pid->empty()) {
    info.process_id = static_cast<std::uint32_t>((*pid)[0]);
  }
  if (auto title = s.text(window, "_NET_WM_NAME")) {
    info.title = *title;
  } else if (auto legacy = s.text(window, "WM_NAME")) {
    info.title = *legacy;
  }
  const bool hidden = has_atom(s, window, "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN");
  bool iconic = false;
  if (auto state = s.cardinals(window, "WM_STATE", AnyPropertyType, 2); state && !state->empty()) {
    iconic = (*state)[0] == kIconicState;
  }
  info.minimized = hidden || iconic;
  info.maximized = has_atom(s, window, "_NET_WM_STATE", "_NET_WM_STATE_MAXIMIZED_VERT") &&
                   has_atom(s, window, "_NET_WM_STATE", "_NET_WM_STATE_MAXIMIZED_HORZ");
  info.visible = attributes.map_state == IsViewable && !info.minimized;
  info.tool_window = has_atom(s, window, "_NET_WM_STATE", "_NET_WM_STATE_SKIP_TASKBAR");
  if (auto types = s.cardinals(window, "_NET_WM_WINDOW_TYPE", XA_ATOM); types && !types->empty()) {
    const auto type = (*types)[0];  // the most preferred type comes first
    info.tool_window = info.tool_window || (type != s.atom("_NET_WM_WINDOW_TYPE_NORMAL") &&
                                            type != s.atom("_NET_WM_WINDOW_TYPE_DIALOG"));
  }

  int root_x = 0;
  int root_y = 0;
  ::Window child = 0;
  const bool translated =
      XTranslateCoordinates(s.display(), window, s.root(), 0, 0, &root_x, &root_y, &child) != 0;
  if (s.take_error() == 0 && translated) {
    const Extents e = frame_extents(s, window);
    const long border = attributes.border_width;
    info.rect = WindowRect{
        to_i32(static_cast<long long>(root_x) - e.left - border),
        to_i32(static_cast<long long>(root_y) - e.top - border),
        to_i32(static_cast<long long>(attributes.width) + e.left + e.right + 2 * border),
        to_i32(static_cast<long long>(attributes.height) + e.top + e.bottom + 2 * border)};
  }
  return info;
}

std::vector<::Window> top_level_windows(Session& s) {
  // A window manager that ended leaves its client list behind, naming windows long gone and
  // none of those opened since.
  if (s.window_manager_alive()) {
    if (auto clients = s.cardinals(s.root(), "_NET_CLIENT_LIST", XA_WINDOW, 1 << 16)) {
      return {clients->begin(), clients->end()};
    }
  }
  ::Window root_return = 0;
  ::Window parent = 0;
  ::Window* children = nullptr;
  unsigned int count = 0;
  std::vector<::Window> result;
  if (XQueryTree(s.display(), s.root(), &root_return, &parent, &children, &count) != 0) {
    result.assign(children, children + count);
  }
  if (children != nullptr) XFree(children);
  return result;
}

class X11Windows final : public DesktopWindows {
 public:
  Result<std::vector<WindowInfo>> windows() override {
    Session s;
    if (!s.ok()) return tl::unexpected(no_display());
    std::vector<WindowInfo> result;
    for (::Window w : top_level_windows(s)) {
      if (auto info = describe(s, w)) result.push_back(std::move(*info));
    }
    return result;
  }

  std::optional<WindowInfo> window(std::uint64_t handle) override {
    Session s;
    if (!s.ok()) return std::nullopt;
    return describe(s, static_cast<::Window>(handle));
  }

  std::optional<std::uint64_t> foreground() override {
    Session s;
    if (!s.ok()) return std::nullopt;
    if (auto active = s.window_manager_alive()
                          ? s.cardinals(s.root(), "_NET_ACTIVE_WINDOW", XA_WINDOW, 1)
                          : std::nullopt;
        active && !active->empty() && (*active)[0] != 0) {
      return (*active)[0];
    }
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus(s.display(), &focus, &revert);
    if (focus == 0 || focus == PointerRoot || focus == s.root()) return std::nullopt;
    return focus;
  }

  std::optional<WindowIcon> icon(std::uint64_t handle) override {
    Session s;
    if (!s.ok()) return std::nullopt;
    auto data = s.cardinals(static_cast<::Window>(handle), "_NET_WM_ICON", XA_CARDINAL, 1 << 20);
    if (!data) return std::nullopt;
    // Several images, each width, height, then width × height ARGB values; the largest of at most
    // 256 pixels a side wins.
    std::size_t best = 0;
    std::uint64_t best_area = 0;
    bool found = false;
    for (std::size_t at = 0; at + 2 <= data->size();) {
      const std::uint64_t w = (*data)[at];
      const std::uint64_t h = (*data)[at + 1];
      if (w == 0 || h == 0 || w > 4096 || h > 4096 || w * h > data->size() - at - 2) break;
      if (w <= 256 && h <= 256 && w * h > best_area) {
        best = at;
        best_area = w * h;
        found = true;
      }
      at += 2 + w * h;
    }
    if (!found) return std::nullopt;
    WindowIcon icon;
    icon.width = static_cast<std::uint32_t>((*data)[best]);
    icon.height = static_cast<std::uint32_t>((*data)[best + 1]);
    icon.rgba.reserve(best_area * 4);
    for (std::uint64_t i = 0; i < best_area; ++i) {
      const auto argb = static_cast<std::uint32_t>((*data)[best + 2 + i]);
      icon.rgba.push_back(static_cast<std::uint8_t>(argb >> 16));
      icon.rgba.push_back(static_cast<std::uint8_t>(argb >> 8));
      icon.rgba.push_back(static_cast<std::uint8_t>(argb));
      icon.rgba.push_back(static_cast<std::uint8_t>(argb >> 24));
    }
    return icon;
  }

  Result<void> show(std::uint64_t handle) override {
    return with_window(handle, [](Session& s, ::Window w) { XMapWindow(s.display(), w); });
  }

  Result<void> restore(std::uint64_t handle) override {
    return with_window(handle, [](Session& s, ::Window w) {
      XMapRaised(s.display(), w);
      s.send_to_root(w, "_NET_WM_STATE",
                     {kNetWmStateRemove, static_cast<long>(s.atom("_NET_WM_STATE_MAXIMIZED_VERT")),
                      static_cast<long>(s.atom("_NET_WM_STATE_MAXIMIZED_HORZ")), kSourcePager, 0});
      s.send_to_root(w, "_NET_WM_STATE",
                     {kNetWmStateRemove, static_cast<long>(s.atom("_NET_WM_STATE_HIDDEN")), 0,
                      kSourcePager, 0});
    });
  }

  Result<void> maximize(std::uint64_t handle) override {
    return with_window(handle, [](Session& s, ::Window w) {
      s.send_to_root(w, "_NET_WM_STATE",
                     {kNetWmStateAdd, static_cast<long>(s.atom("_NET_WM_STATE_MAXIMIZED_VERT")),
                      static_cast<long>(s.atom("_NET_WM_STATE_MAXIMIZED_HORZ")), kSourcePager, 0});
    });
  }

  Result<void> set_outer_rect(std::uint64_t handle, const WindowRect& rect) override {
    return with_window(handle, [&](Session& s, ::Window w) {
      const Extents e = frame_extents(s, w);
      XWindowAttributes attributes{};
      XGetWindowAttributes(s.display(), w, &attributes);
      const long border = attributes.border_width;
      const long width = std::max<long>(1, rect.width - e.left - e.right - 2 * border);
      const long height = std::max<long>(1, rect.height - e.top - e.bottom - 2 * border);
      if (s.supported("_NET_MOVERESIZE_WINDOW")) {
        // North-west gravity: x and y place the frame's outer corner; all four values given.
        const long flags = 1 | (1 << 8) | (1 << 9) | (1 << 10) | (1 << 11) | (kSourcePager << 12);
        s.send_to_root(w, "_NET_MOVERESIZE_WINDOW", {flags, rect.x, rect.y, width, height});
      } else {
        XMoveResizeWindow(s.display(), w, rect.x, rect.y, static_cast<unsigned>(width),
                          static_cast<unsigned>(height));
      }
    });
  }

  Result<void> activate(std::uint64_t handle) override {
    return with_window(handle, [](Session& s, ::Window w) {
      if (s.supported("_NET_ACTIVE_WINDOW")) {
        s.send_to_root(w, "_NET_ACTIVE_WINDOW", {kSourcePager, CurrentTime, 0, 0, 0});
      } else {
        XRaiseWindow(s.display(), w);
        XSetInputFocus(s.display(), w, RevertToParent, CurrentTime);
      }
    });
  }

 private:
  template <class Action>
  Result<void> with_window(std::uint64_t handle, Action&& action) {
    Session s;
    if (!s.ok()) return tl::unexpected(no_display());
    action(s, static_cast<::Window>(handle));
    if (const int error = s.take_error(); error != 0) return tl::unexpected(x_error(error));
    return {};
  }
};

}  // namespace

std::shared_ptr<DesktopWindows> make_desktop_windows() { return std::make_shared<X11Windows>(); }

bool forget_stale_window_manager() {
  Session s;
  if (!s.ok()) return false;
  if (!s.cardinals(s.root(), "_NET_SUPPORTING_WM_CHECK", AnyPropertyType, 1)) return false;
  if (s.window_manager_alive()) return false;
  XDeleteProperty(s.display(), s.root(), s.atom("_NET_SUPPORTING_WM_CHECK"));
  return s.take_error() == 0;
}

}  // namespace platform::x11
