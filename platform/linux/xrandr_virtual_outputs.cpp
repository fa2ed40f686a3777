#include "platform/linux/xrandr_virtual_outputs.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <set>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <libxcvt/libxcvt.h>

#include "platform/linux/x11_session.h"
#include "platform/linux/xrandr_layout.h"

// Last: Xlib defines macros (None, Status, Bool) that other headers must not see.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

namespace platform::xrandr {
namespace {

struct Connection {
  Display* display = nullptr;
  XRRScreenResources* resources = nullptr;
  explicit Connection(const std::string& name) {
    x11::install_error_trap();
    display = XOpenDisplay(name.empty() ? nullptr : name.c_str());
    if (display != nullptr) resources = XRRGetScreenResources(display, DefaultRootWindow(display));
  }
  ~Connection() {
    if (resources != nullptr) XRRFreeScreenResources(resources);
    if (display != nullptr) {
      XSync(display, False);
      (void)x11::take_thread_error();
      XCloseDisplay(display);
    }
  }
  bool ok() const { return display != nullptr && resources != nullptr; }
  // The first X error since the last call, 0 when none.
  int error() {
    XSync(display, False);
    return x11::take_thread_error();
  }
};

// The right edge of every lit CRTC and the bottom edge of the highest one.
std::pair<int, int> extent(Connection& x) {
  int right = 0, bottom = 0;
  for (int c = 0; c < x.resources->ncrtc; ++c) {
    XRRCrtcInfo* crtc = XRRGetCrtcInfo(x.display, x.resources, x.resources->crtcs[c]);
    if (crtc == nullptr) continue;
    if (crtc->mode != None) {
      right = std::max(right, crtc->x + static_cast<int>(crtc->width));
      bottom = std::max(bottom, crtc->y + static_cast<int>(crtc->height));
    }
    XRRFreeCrtcInfo(crtc);
  }
  return {right, bottom};
}

// A disconnected output without a CRTC that nobody uses, and a free CRTC it can drive.
std::optional<std::pair<RROutput, RRCrtc>> spare_output(Connection& x,
                                                        const std::set<std::uint64_t>& taken) {
  for (int o = 0; o < x.resources->noutput; ++o) {
    const RROutput output = x.resources->outputs[o];
    if (taken.count(output) != 0) continue;
    XRROutputInfo* info = XRRGetOutputInfo(x.display, x.resources, output);
    if (info == nullptr) continue;
    std::optional<std::pair<RROutput, RRCrtc>> found;
    if (info->connection != RR_Connected && info->crtc == None) {
      for (int c = 0; c < info->ncrtc && !found; ++c) {
        XRRCrtcInfo* crtc = XRRGetCrtcInfo(x.display, x.resources, info->crtcs[c]);
        if (crtc != nullptr && crtc->mode == None && crtc->noutput == 0) {
          found = std::pair(output, info->crtcs[c]);
        }
        if (crtc != nullptr) XRRFreeCrtcInfo(crtc);
      }
    }
    XRRFreeOutputInfo(info);
    if (found) return found;
  }
  return std::nullopt;
}

std::optional<RRMode> create_mode(Connection& x, std::uint32_t id, const VirtualOutputMode& m) {
  libxcvt_mode_info* cvt =
      libxcvt_gen_mode_info(static_cast<int>(m.width), static_cast<int>(m.height),
                            static_cast<float>(m.refresh_rate), false, false);
  if (cvt == nullptr) return std::nullopt;
  // The name makes the mode this monitor's own, so that taking it off deletes only its modes.
  std::string name = fmt::format("orvelxr-{}-{}x{}@{}", id, m.width, m.height, m.refresh_rate);
  XRRModeInfo info{};
  info.width = cvt->hdisplay;
  info.height = cvt->vdisplay;
  info.dotClock = static_cast<unsigned long>(cvt->dot_clock) * 1000;  // kHz to Hz
  info.hSyncStart = cvt->hsync_start;
  info.hSyncEnd = cvt->hsync_end;
  info.hTotal = cvt->htotal;
  info.vSyncStart = cvt->vsync_start;
  info.vSyncEnd = cvt->vsync_end;
  info.vTotal = cvt->vtotal;
  info.modeFlags = static_cast<XRRModeFlags>(cvt->mode_flags);
  info.name = name.data();
  info.nameLength = static_cast<unsigned int>(name.size());
  std::free(cvt);
  const RRMode mode = XRRCreateMode(x.display, DefaultRootWindow(x.display), &info);
  if (x.error() != 0 || mode == None) return std::nullopt;
  return mode;
}

Atom edid_atom(Connection& x) { return XInternAtom(x.display, RR_PROPERTY_RANDR_EDID, False); }

Atom name_atom(Connection& x) { return XInternAtom(x.display, kMonitorNameProperty, False); }

// The largest screen the server can have.
std::pair<int, int> largest_screen(Display* display) {
  int min_w = 0, min_h = 0, max_w = 0, max_h = 0;
  XRRGetScreenSizeRange(display, DefaultRootWindow(display), &min_w, &min_h, &max_w, &max_h);
  return {max_w, max_h};
}

// An area starts in the first of its modes that the screen can still grow to hold right of `x`
// (the mode asked for is then set on it as on an output); when none fits, in the first, which
// is refused.
const VirtualOutputMode& area_mode(Display* display, const std::vector<VirtualOutputMode>& modes,
                                   int x) {
  // Named copies: clang 14 cannot capture structured bindings in a lambda.
  const auto largest = largest_screen(display);
  const int max_w = largest.first;
  const int max_h = largest.second;
  auto fits = std::find_if(modes.begin(), modes.end(), [&](const VirtualOutputMode& m) {
    return x + static_cast<std::int64_t>(m.width) <= max_w &&
           static_cast<std::int64_t>(m.height) <= max_h;
  });
  return fits != modes.end() ? *fits : modes.front();
}

// The id in a mode name we gave ("orvelxr-ID-WxH@R"), or none.
std::optional<std::uint32_t> mode_owner(const XRRModeInfo& mode) {
  const std::string_view name(mode.name, mode.nameLength);
  constexpr std::string_view kPrefix = "orvelxr-";
  if (!name.starts_with(kPrefix)) return std::nullopt;
  const std::string_view rest = name.substr(kPrefix.size());
  std::uint32_t id = 0;
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), id);
  if (error != std::errc{} || end == rest.data() || *end != '-') return std::nullopt;
  return id;
}

// Takes off what a display of ours shows that no live display owns: the leftovers of a driver
// that was killed, which would otherwise stay on the screen until the session ends.
void sweep_leftovers(Connection& x, const std::set<std::uint32_t>& live) {
  for (const auto& [id, area] : listed_virtual_areas(x.display)) {
    if (live.count(id) == 0) remove_virtual_area(x.display, id, area);
  }
  for (int o = 0; o < x.resources->noutput; ++o) {
    const RROutput output = x.resources->outputs[o];
    XRROutputInfo* info = XRRGetOutputInfo(x.display, x.resources, output);
    if (info == nullptr) continue;
    std::vector<RRMode> stale;
    for (int m = 0; m < info->nmode; ++m) {
      for (int r = 0; r < x.resources->nmode; ++r) {
        const XRRModeInfo& mode = x.resources->modes[r];
        if (mode.id != info->modes[m]) continue;
        const auto owner = mode_owner(mode);
        if (owner && live.count(*owner) == 0) stale.push_back(mode.id);
      }
    }
    if (!stale.empty()) {
      if (info->crtc != None) {
        XRRSetCrtcConfig(x.display, x.resources, info->crtc, CurrentTime, 0, 0, None, RR_Rotate_0,
                         nullptr, 0);
      }
      for (const RRMode mode : stale) {
        XRRDeleteOutputMode(x.display, output, mode);
        XRRDestroyMode(x.display, mode);
      }
      XRRDeleteOutputProperty(x.display, output, edid_atom(x));
      XRRDeleteOutputProperty(x.display, output, name_atom(x));
      (void)x.error();
    }
    XRRFreeOutputInfo(info);
  }
  XRRFreeScreenResources(x.resources);
  x.resources = XRRGetScreenResources(x.display, DefaultRootWindow(x.display));
}

void set_screen_size(Connection& x, int width, int height) {
  XRRSetScreenSize(x.display, DefaultRootWindow(x.display), width, height,
                   static_cast<int>(width * 25.4 / 96.0 + 0.5),
                   static_cast<int>(height * 25.4 / 96.0 + 0.5));
}

}  // namespace

VirtualOutputs::VirtualOutputs(std::string display_name) : display_name_(std::move(display_name)) {}

VirtualOutputs::~VirtualOutputs() {
  clear();
  if (watch_ != nullptr) XCloseDisplay(watch_);
}

std::map<std::uint32_t, std::uint64_t> VirtualOutputs::outputs() const {
  std::map<std::uint32_t, std::uint64_t> out;
  std::lock_guard lock(mutex_);
  for (const auto& [id, shown] : shown_) {
    if (!shown.area) out[id] = shown.output;
  }
  return out;
}

std::map<std::uint32_t, VirtualArea> VirtualOutputs::areas() const {
  std::map<std::uint32_t, VirtualArea> out;
  std::lock_guard lock(mutex_);
  for (const auto& [id, shown] : shown_) {
    if (shown.area) out[id] = *shown.area;
  }
  return out;
}

int VirtualOutputs::watch_descriptor() {
  std::lock_guard lock(mutex_);
  if (watch_ == nullptr) {
    x11::install_error_trap();
    watch_ = XOpenDisplay(display_name_.empty() ? nullptr : display_name_.c_str());
    if (watch_ == nullptr) return -1;
    XRRSelectInput(watch_, DefaultRootWindow(watch_), RRScreenChangeNotifyMask);
    XFlush(watch_);
  }
  return ConnectionNumber(watch_);
}

Result<void> VirtualOutputs::screen_changed() {
  std::lock_guard lock(mutex_);
  if (watch_ != nullptr) {
    while (XPending(watch_) > 0) {
      XEvent event;
      XNextEvent(watch_, &event);
    }
  }
  Connection x(display_name_);
  if (!x.ok()) return fail(ErrorKind::Failed, "cannot open the X display with RandR");
  (void)x.error();
  adopt_listed_areas(x.display);
  const auto [width, height] = screen_size(x.display);
  std::vector<std::string> problems;
  for (const auto& [id, shown] : shown_) {
    if (!shown.area) continue;
    const VirtualArea& area = *shown.area;
    const bool intact = area.x + area.width <= width && area.y + area.height <= height &&
                        virtual_area_listed(x.display, id, area);
    if (intact) continue;
    if (auto failure = set_virtual_area(x.display, id, area); !failure.empty()) {
      problems.push_back(
          fmt::format("monitor {} was taken away and cannot be restored: {}", id, failure));
    }
  }
  if (!problems.empty())
    return fail(ErrorKind::Failed, fmt::format("{}", fmt::join(problems, "; ")));
  return {};
}

void VirtualOutputs::adopt_listed_areas(_XDisplay* display) {
  for (auto& [id, shown] : shown_) {
    if (!shown.area) continue;
    if (auto listed = listed_virtual_area(display, id)) shown.area = *listed;
  }
}

void VirtualOutputs::clear() { (void)show({}); }

Result<void> VirtualOutputs::show(const std::vector<VirtualOutputMonitor>& wanted) {
  std::lock_guard lock(mutex_);
  return show_locked(wanted);
}

Result<void> VirtualOutputs::show_locked(const std::vector<VirtualOutputMonitor>& wanted) {
  Connection x(display_name_);
  if (!x.ok()) return fail(ErrorKind::Failed, "cannot open the X display with RandR");
  (void)x.error();
  XGrabServer(x.display);
  adopt_listed_areas(x.display);
  std::vector<std::string> problems;

  for (auto it = shown_.begin(); it != shown_.end();) {
    const bool kept = std::any_of(wanted.begin(), wanted.end(),
                                  [&](const VirtualOutputMonitor& w) { return w.id == it->first; });
    if (kept) {
      ++it;
      continue;
    }
    const Shown& s = it->second;
    if (s.area) {
      remove_virtual_area(x.display, it->first, *s.area);
      it = shown_.erase(it);
      continue;
    }
    XRRSetCrtcConfig(x.display, x.resources, s.crtc, CurrentTime, 0, 0, None, RR_Rotate_0, nullptr,
                     0);
    for (auto mode : s.modes) {
      XRRDeleteOutputMode(x.display, s.output, mode);
      XRRDestroyMode(x.display, mode);
    }
    XRRDeleteOutputProperty(x.display, s.output, edid_atom(x));
    XRRDeleteOutputProperty(x.display, s.output, name_atom(x));
    if (x.error() != 0)
      problems.push_back(fmt::format("monitor {} was not fully taken off", it->first));
    it = shown_.erase(it);
  }
  std::set<std::uint32_t> live;
  for (const auto& [id, s] : shown_) live.insert(id);
  sweep_leftovers(x, live);
  if (x.resources == nullptr) {
    XUngrabServer(x.display);
    return fail(ErrorKind::Failed, "cannot read the X screen's resources");
  }

  // The right and bottom edges of what is shown: lit CRTCs and our areas.
  auto shown_extent = [&] {
    auto [right, bottom] = extent(x);
    for (const auto& [id, s] : shown_) {
      if (!s.area) continue;
      right = std::max(right, s.area->x + s.area->width);
      bottom = std::max(bottom, s.area->y + s.area->height);
    }
    return std::pair(right, bottom);
  };
  std::set<std::uint64_t> taken;
  for (const auto& [id, s] : shown_) {
    if (!s.area) taken.insert(s.output);
  }
  for (const auto& monitor : wanted) {
    if (shown_.count(monitor.id) != 0 || monitor.modes.empty()) continue;
    auto spare = spare_output(x, taken);
    if (!spare) {
      const int right = shown_extent().first;
      const VirtualOutputMode& mode = area_mode(x.display, monitor.modes, right);
      const VirtualArea area{right, 0, static_cast<int>(mode.width), static_cast<int>(mode.height)};
      if (auto failure = set_virtual_area(x.display, monitor.id, area); !failure.empty()) {
        problems.push_back(
            fmt::format("no spare output for monitor {}, and {}", monitor.id, failure));
        continue;
      }
      Shown s;
      s.area = area;
      shown_[monitor.id] = s;
      continue;
    }
    const auto [output, crtc] = *spare;
    Shown s{output, crtc, {}};
    for (const auto& m : monitor.modes) {
      auto mode = create_mode(x, monitor.id, m);
      if (!mode) continue;
      XRRAddOutputMode(x.display, output, *mode);
      if (x.error() == 0) s.modes.push_back(*mode);
    }
    if (!monitor.edid.empty()) {
      XRRChangeOutputProperty(x.display, output, edid_atom(x), XA_INTEGER, 8, PropModeReplace,
                              monitor.edid.data(), static_cast<int>(monitor.edid.size()));
    }
    if (!monitor.name.empty()) {
      XRRChangeOutputProperty(x.display, output, name_atom(x),
                              XInternAtom(x.display, "UTF8_STRING", False), 8, PropModeReplace,
                              reinterpret_cast<const unsigned char*>(monitor.name.data()),
                              static_cast<int>(monitor.name.size()));
    }
    const auto [right, bottom] = shown_extent();
    const VirtualOutputMode& first = monitor.modes.front();
    const auto [max_w, max_h] = largest_screen(x.display);
    const int want_w = right + static_cast<int>(first.width);
    const int want_h = std::max(bottom, static_cast<int>(first.height));
    const auto [cur_w, cur_h] = screen_size(x.display);
    bool lit = !s.modes.empty() && want_w <= max_w && want_h <= max_h;
    if (lit && (want_w > cur_w || want_h > cur_h)) {
      const int w = std::max(cur_w, want_w), h = std::max(cur_h, want_h);
      set_screen_size(x, w, h);
      lit = x.error() == 0;
    }
    if (lit) {
      RROutput outputs[] = {output};
      const Status status = XRRSetCrtcConfig(x.display, x.resources, crtc, CurrentTime, right, 0,
                                             s.modes.front(), RR_Rotate_0, outputs, 1);
      lit = x.error() == 0 && status == RRSetConfigSuccess;
    }
    // Kept even when it could not be lit, so that the next list takes its modes off again.
    taken.insert(output);
    shown_[monitor.id] = std::move(s);
    if (!lit) problems.push_back(fmt::format("monitor {} could not be lit", monitor.id));
    // The resources changed (new modes): later look-ups must see them.
    XRRFreeScreenResources(x.resources);
    x.resources = XRRGetScreenResources(x.display, DefaultRootWindow(x.display));
    if (x.resources == nullptr) break;
  }
  if (x.resources != nullptr) {
    // Displays that went leave the screen no larger than those that stay.
    const auto [right, bottom] = shown_extent();
    int min_w = 0, min_h = 0, max_w = 0, max_h = 0;
    XRRGetScreenSizeRange(x.display, DefaultRootWindow(x.display), &min_w, &min_h, &max_w, &max_h);
    const int w = std::max(right, min_w), h = std::max(bottom, min_h);
    const auto [cur_w, cur_h] = screen_size(x.display);
    if (right > 0 && (w < cur_w || h < cur_h)) {
      set_screen_size(x, w, h);
      (void)x.error();
    }
  }
  XUngrabServer(x.display);
  XSync(x.display, False);
  if (!problems.empty()) {
    std::string text = problems.front();
    for (std::size_t i = 1; i < problems.size(); ++i) text += "; " + problems[i];
    return fail(ErrorKind::Failed, std::move(text));
  }
  return {};
}

}  // namespace platform::xrandr
