#include "platform/linux/xrandr_virtual_areas.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include <fmt/format.h>

#include "platform/linux/x11_session.h"

// Last: Xlib defines macros (None, Status, Bool) that other headers must not see.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

namespace platform::xrandr {
namespace {

int error_since_last(Display* display) {
  XSync(display, False);
  return x11::take_thread_error();
}

int millimetres(int pixels) { return static_cast<int>(pixels * 25.4 / 96.0 + 0.5); }

}  // namespace

std::pair<int, int> screen_size(Display* display) {
  Window root = None;
  int x = 0, y = 0;
  unsigned width = 0, height = 0, border = 0, depth = 0;
  XGetGeometry(display, DefaultRootWindow(display), &root, &x, &y, &width, &height, &border,
               &depth);
  return {static_cast<int>(width), static_cast<int>(height)};
}

namespace {

Atom name_atom(Display* display, std::uint32_t id) {
  return XInternAtom(display, virtual_area_name(id).c_str(), False);
}

// Deleting a monitor that does not exist is an error of the server's; it is looked for first.
void delete_monitor(Display* display, std::uint32_t id) {
  if (listed_virtual_area(display, id)) {
    XRRDeleteMonitor(display, DefaultRootWindow(display), name_atom(display, id));
  }
  (void)error_since_last(display);
}

// Monitors, unlike outputs, do not count for X toolkits' primary display: with no primary
// output set, the server lists the monitor set last first. A lit output made primary keeps the
// real display first.
void keep_real_primary(Display* display) {
  const Window root = DefaultRootWindow(display);
  if (XRRGetOutputPrimary(display, root) != None) return;
  XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, root);
  if (resources == nullptr) return;
  for (int o = 0; o < resources->noutput; ++o) {
    XRROutputInfo* info = XRRGetOutputInfo(display, resources, resources->outputs[o]);
    const bool lit = info != nullptr && info->connection == RR_Connected && info->crtc != None;
    if (info != nullptr) XRRFreeOutputInfo(info);
    if (lit) {
      XRRSetOutputPrimary(display, root, resources->outputs[o]);
      break;
    }
  }
  XRRFreeScreenResources(resources);
}

// The client window inside a window manager's frame: the one with WM_STATE.
Window client_of(Display* display, Window top) {
  const Atom wm_state = XInternAtom(display, "WM_STATE", True);
  if (wm_state == None) return top;
  auto has_state = [&](Window w) {
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    const bool found = XGetWindowProperty(display, w, wm_state, 0, 0, False, AnyPropertyType, &type,
                                          &format, &items, &after, &data) == Success &&
                       type != None;
    if (data != nullptr) XFree(data);
    return found;
  };
  if (has_state(top)) return top;
  Window root = None, parent = None, *children = nullptr;
  unsigned count = 0;
  Window client = top;
  if (XQueryTree(display, top, &root, &parent, &children, &count) != 0) {
    for (unsigned i = 0; i < count && client == top; ++i) {
      if (has_state(children[i])) client = children[i];
    }
  }
  if (children != nullptr) XFree(children);
  return client;
}

}  // namespace

constexpr std::string_view kNamePrefix = "ORVELXR-VIRTUAL-";

std::string virtual_area_name(std::uint32_t id) { return fmt::format("{}{}", kNamePrefix, id); }

std::optional<std::uint32_t> virtual_area_id(std::string_view name) {
  if (!name.starts_with(kNamePrefix)) return std::nullopt;
  const std::string_view digits = name.substr(kNamePrefix.size());
  // Only the form we write: decimal digits, no sign, no leading zero.
  if (digits.empty() || (digits.size() > 1 && digits.front() == '0')) return std::nullopt;
  std::uint32_t id = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
  if (error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
  return id;
}

bool virtual_areas_supported(Display* display) {
  int event_base = 0, error_base = 0, major = 0, minor = 0;
  return XRRQueryExtension(display, &event_base, &error_base) &&
         XRRQueryVersion(display, &major, &minor) && (major > 1 || (major == 1 && minor >= 5));
}

std::string set_virtual_area(Display* display, std::uint32_t id, const VirtualArea& area) {
  if (!virtual_areas_supported(display)) return "the X server has no RandR 1.5";
  x11::install_error_trap();
  (void)error_since_last(display);
  const Window root = DefaultRootWindow(display);
  const auto [screen_w, screen_h] = screen_size(display);
  int min_w = 0, min_h = 0, max_w = 0, max_h = 0;
  XRRGetScreenSizeRange(display, root, &min_w, &min_h, &max_w, &max_h);
  const int want_w = std::max(screen_w, area.x + area.width);
  const int want_h = std::max(screen_h, area.y + area.height);
  if (want_w > max_w || want_h > max_h) {
    return fmt::format("the screen cannot grow to {}x{} (at most {}x{})", want_w, want_h, max_w,
                       max_h);
  }
  if (want_w > screen_w || want_h > screen_h) {
    XRRSetScreenSize(display, root, want_w, want_h, millimetres(want_w), millimetres(want_h));
    if (error_since_last(display) != 0) return "the server refused to grow the screen";
  }
  // Setting a monitor whose name is taken fails on some servers: one left over goes first.
  delete_monitor(display, id);
  XRRMonitorInfo* monitor = XRRAllocateMonitor(display, 0);
  if (monitor == nullptr) return "out of memory";
  monitor->name = name_atom(display, id);
  monitor->primary = False;
  monitor->automatic = False;
  monitor->x = area.x;
  monitor->y = area.y;
  monitor->width = area.width;
  monitor->height = area.height;
  monitor->mwidth = millimetres(area.width);
  monitor->mheight = millimetres(area.height);
  XRRSetMonitor(display, root, monitor);
  XRRFreeMonitors(monitor);
  if (error_since_last(display) != 0) return "the server refused the monitor";
  keep_real_primary(display);
  (void)error_since_last(display);
  return {};
}

void remove_virtual_area(Display* display, std::uint32_t id, const VirtualArea& area) {
  x11::install_error_trap();
  (void)error_since_last(display);
  const Window root = DefaultRootWindow(display);
  delete_monitor(display, id);
  Window root_return = None, parent = None, *children = nullptr;
  unsigned count = 0;
  if (XQueryTree(display, root, &root_return, &parent, &children, &count) == 0) return;
  for (unsigned i = 0; i < count; ++i) {
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, children[i], &attributes) == 0) continue;
    if (attributes.map_state != IsViewable || attributes.override_redirect) continue;
    const int centre_x = attributes.x + attributes.width / 2;
    const int centre_y = attributes.y + attributes.height / 2;
    if (centre_x < area.x || centre_x >= area.x + area.width || centre_y < area.y ||
        centre_y >= area.y + area.height) {
      continue;
    }
    // A managed window is moved through its client, so that its window manager moves the frame.
    XMoveWindow(display, client_of(display, children[i]), std::max(0, attributes.x - area.x),
                std::max(0, attributes.y - area.y));
  }
  if (children != nullptr) XFree(children);
  (void)error_since_last(display);
}

bool virtual_area_listed(Display* display, std::uint32_t id, const VirtualArea& area) {
  return listed_virtual_area(display, id) == area;
}

std::optional<VirtualArea> listed_virtual_area(Display* display, std::uint32_t id) {
  int count = 0;
  XRRMonitorInfo* monitors = XRRGetMonitors(display, DefaultRootWindow(display), False, &count);
  if (monitors == nullptr) return std::nullopt;
  const Atom name = name_atom(display, id);
  std::optional<VirtualArea> listed;
  for (int m = 0; m < count && !listed; ++m) {
    const XRRMonitorInfo& info = monitors[m];
    if (info.name == name) listed = VirtualArea{info.x, info.y, info.width, info.height};
  }
  XRRFreeMonitors(monitors);
  return listed;
}

std::map<std::uint32_t, VirtualArea> listed_virtual_areas(Display* display) {
  std::map<std::uint32_t, VirtualArea> listed;
  int count = 0;
  XRRMonitorInfo* monitors = XRRGetMonitors(display, DefaultRootWindow(display), False, &count);
  if (monitors == nullptr) return listed;
  for (int m = 0; m < count; ++m) {
    const XRRMonitorInfo& info = monitors[m];
    char* name = info.name != None ? XGetAtomName(display, info.name) : nullptr;
    if (name == nullptr) continue;
    if (const auto id = virtual_area_id(name)) {
      listed[*id] = VirtualArea{info.x, info.y, info.width, info.height};
    }
    XFree(name);
  }
  XRRFreeMonitors(monitors);
  return listed;
}

}  // namespace platform::xrandr
