#include "platform/linux/xrandr_monitors.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

#include <fmt/format.h>

#include "platform/linux/x11_session.h"
#include "platform/linux/xrandr_layout.h"
#include "platform/linux/xrandr_virtual_areas.h"

// Last: Xlib defines macros (None, Status, Bool) that other headers must not see.
#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <X11/extensions/Xrandr.h>

namespace platform::xrandr {
namespace {

// XRandR work of the process is serialised.
std::mutex& x_mutex() {
  static std::mutex mutex;
  return mutex;
}

/// Turns X errors into a value, instead of Xlib's default of exiting. Used under our X lock.
class ErrorTrap {
 public:
  explicit ErrorTrap(Display* display) : display_(display) {
    x11::install_error_trap();
    XSync(display_, False);
    (void)x11::take_thread_error();  // what came before is not ours
  }
  ~ErrorTrap() {
    XSync(display_, False);
    (void)x11::take_thread_error();
  }
  ErrorTrap(const ErrorTrap&) = delete;
  ErrorTrap& operator=(const ErrorTrap&) = delete;

  /// The first X error since the last call, 0 when none.
  int take() {
    XSync(display_, False);
    return x11::take_thread_error();
  }

 private:
  Display* display_;
};

struct DisplayCloser {
  void operator()(Display* d) const { XCloseDisplay(d); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

struct ResourcesFree {
  void operator()(XRRScreenResources* r) const { XRRFreeScreenResources(r); }
};
using ResourcesPtr = std::unique_ptr<XRRScreenResources, ResourcesFree>;

/// One connection to the server for one call, opened, used and closed under our X lock (Xlib
/// is not initialised for threads), with X errors trapped.
class XSession {
 public:
  static Result<std::unique_ptr<XSession>> open(const std::string& name) {
    std::unique_ptr<XSession> session(new XSession);
    session->display_.reset(XOpenDisplay(name.empty() ? nullptr : name.c_str()));
    Display* display = session->display_.get();
    if (display == nullptr) {
      return tl::unexpected(
          Error{ErrorKind::Failed, fmt::format("cannot open the X display \"{}\"",
                                               name.empty() ? XDisplayName(nullptr) : name)});
    }
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    if (!XRRQueryExtension(display, &event_base, &error_base) ||
        !XRRQueryVersion(display, &major, &minor) || major < 1 || (major == 1 && minor < 3)) {
      return tl::unexpected(Error{ErrorKind::Failed, "the X server has no RandR 1.3"});
    }
    session->trap_.emplace(display);
    return session;
  }

  Display* display() const { return display_.get(); }
  ErrorTrap& trap() { return *trap_; }

 private:
  XSession() : lock_(x_mutex()) {}
  // Destroyed in reverse: the trap goes first, then the connection, then the lock.
  std::unique_lock<std::mutex> lock_;
  DisplayPtr display_;
  std::optional<ErrorTrap> trap_;
};

struct ActiveOutput {
  RROutput id = None;
  std::uint32_t index = 0;  // among all the screen's outputs
  std::string name;
  std::string edid_name;
  std::string provider;
  RRCrtc crtc = None;
};

struct ActiveCrtc {
  RRCrtc id = None;
  int x = 0, y = 0;
  unsigned width = 0, height = 0;
  RRMode mode = None;
  Rotation rotation = RR_Rotate_0;
  std::vector<RROutput> outputs;
};

/// An RandR 1.5 monitor that shows no output, such as our virtual areas: named by its own name.
struct OutputlessMonitor {
  Atom name = None;
  std::string text;
  int x = 0, y = 0;
  unsigned width = 0, height = 0;
};

// Output XIDs use the low 29 bits; the flag keeps a monitor's id, made from its name's atom, apart
// from them, also in the low 32 bits that display ids keep.
constexpr std::uint64_t kOutputlessFlag = std::uint64_t{1} << 31;

std::uint64_t outputless_id(Atom name) { return kOutputlessFlag | name; }

/// What the server says about the screen at one moment.
struct Snapshot {
  ResourcesPtr resources;
  std::vector<ActiveOutput> outputs;          // connected and driving a CRTC, in the server's order
  std::vector<OutputlessMonitor> outputless;  // in the server's order
  std::map<RRCrtc, ActiveCrtc> crtcs;
  std::map<RRMode, float> refresh_rates;
  RROutput primary = None;
  double scale_factor = 1.0;
  int width = 0, height = 0, mm_width = 0, mm_height = 0;
  ScreenLimits limits;
};

std::string read_edid_name(Display* display, RROutput output, Atom edid_atom) {
  if (edid_atom == None) return {};
  unsigned char* data = nullptr;
  Atom actual_type = None;
  int actual_format = 0;
  unsigned long items = 0, bytes_after = 0;
  // 32 longs of 4 bytes: the 128-byte base block holds the name.
  if (XRRGetOutputProperty(display, output, edid_atom, 0, 32, False, False, AnyPropertyType,
                           &actual_type, &actual_format, &items, &bytes_after, &data) != Success) {
    return {};
  }
  std::string name;
  if (data != nullptr && actual_format == 8) {
    name = edid_monitor_name(std::span<const std::uint8_t>(data, items));
  }
  if (data != nullptr) XFree(data);
  return name;
}

// The whole name a virtual monitor of ours carries beside its EDID, or empty.
std::string read_own_name(Display* display, RROutput output, Atom name_atom) {
  if (name_atom == None) return {};
  unsigned char* data = nullptr;
  Atom actual_type = None;
  int actual_format = 0;
  unsigned long items = 0, bytes_after = 0;
  if (XRRGetOutputProperty(display, output, name_atom, 0, 64, False, False, AnyPropertyType,
                           &actual_type, &actual_format, &items, &bytes_after, &data) != Success) {
    return {};
  }
  std::string name;
  if (data != nullptr && actual_format == 8) name.assign(reinterpret_cast<char*>(data), items);
  if (data != nullptr) XFree(data);
  return name;
}

std::map<RROutput, std::string> provider_names(Display* display, Window root) {
  std::map<RROutput, std::string> names;
  XRRProviderResources* providers = XRRGetProviderResources(display, root);
  if (providers == nullptr) return names;
  for (int p = 0; p < providers->nproviders; ++p) {
    XRRProviderInfo* info = XRRGetProviderInfo(display, nullptr, providers->providers[p]);
    if (info == nullptr) continue;
    for (int o = 0; o < info->noutputs; ++o) names.emplace(info->outputs[o], info->name);
    XRRFreeProviderInfo(info);
  }
  XRRFreeProviderResources(providers);
  return names;
}

double read_scale_factor(Display* display) {
  const char* resources = XResourceManagerString(display);
  if (resources == nullptr) return 1.0;
  XrmInitialize();
  XrmDatabase database = XrmGetStringDatabase(resources);
  if (database == nullptr) return 1.0;
  char* type = nullptr;
  XrmValue value{};
  std::optional<std::string_view> dpi;
  if (XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr != nullptr) {
    dpi = std::string_view(value.addr);
  }
  const double scale = scale_from_dpi(dpi);
  XrmDestroyDatabase(database);
  return scale;
}

// Reads the screen within an XSession. A display whose data cannot be read (it went
// away meanwhile) is left out.
Result<Snapshot> read_snapshot(Display* display) {
  const Window root = DefaultRootWindow(display);
  Snapshot s;
  s.resources.reset(XRRGetScreenResourcesCurrent(display, root));
  if (!s.resources)
    return tl::unexpected(Error{ErrorKind::Failed, "cannot read the RandR screen resources"});
  const XRRScreenResources& res = *s.resources;

  for (int m = 0; m < res.nmode; ++m) {
    const XRRModeInfo& mode = res.modes[m];
    s.refresh_rates[mode.id] = mode_refresh_rate(mode.dotClock, mode.hTotal, mode.vTotal,
                                                 (mode.modeFlags & RR_Interlace) != 0,
                                                 (mode.modeFlags & RR_DoubleScan) != 0);
  }

  const Atom edid_atom = XInternAtom(display, RR_PROPERTY_RANDR_EDID, True);
  const Atom name_atom = XInternAtom(display, kMonitorNameProperty, True);
  const auto providers = provider_names(display, root);
  for (int i = 0; i < res.noutput; ++i) {
    XRROutputInfo* info = XRRGetOutputInfo(display, s.resources.get(), res.outputs[i]);
    if (info == nullptr) continue;
    if (info->connection == RR_Connected && info->crtc != None) {
      ActiveOutput out;
      out.id = res.outputs[i];
      out.index = static_cast<std::uint32_t>(i);
      out.name.assign(info->name, static_cast<std::size_t>(info->nameLen));
      out.crtc = info->crtc;
      out.edid_name = read_own_name(display, out.id, name_atom);
      if (out.edid_name.empty()) out.edid_name = read_edid_name(display, out.id, edid_atom);
      auto provider = providers.find(out.id);
      out.provider = provider != providers.end() ? provider->second : ServerVendor(display);
      s.outputs.push_back(std::move(out));
    }
    XRRFreeOutputInfo(info);
  }

  for (auto it = s.outputs.begin(); it != s.outputs.end();) {
    if (s.crtcs.count(it->crtc) == 0) {
      XRRCrtcInfo* crtc = XRRGetCrtcInfo(display, s.resources.get(), it->crtc);
      if (crtc != nullptr && crtc->mode != None) {
        s.crtcs[it->crtc] = ActiveCrtc{
            it->crtc,       crtc->x,
            crtc->y,        crtc->width,
            crtc->height,   crtc->mode,
            crtc->rotation, std::vector<RROutput>(crtc->outputs, crtc->outputs + crtc->noutput)};
      }
      if (crtc != nullptr) XRRFreeCrtcInfo(crtc);
    }
    it = s.crtcs.count(it->crtc) != 0 ? std::next(it) : s.outputs.erase(it);
  }

  if (virtual_areas_supported(display)) {
    int count = 0;
    XRRMonitorInfo* monitors = XRRGetMonitors(display, root, True, &count);
    for (int m = 0; m < count; ++m) {
      const XRRMonitorInfo& info = monitors[m];
      if (info.noutput != 0 || info.width <= 0 || info.height <= 0) continue;
      char* text = XGetAtomName(display, info.name);
      if (text == nullptr) continue;
      s.outputless.push_back({info.name, text, info.x, info.y, static_cast<unsigned>(info.width),
                              static_cast<unsigned>(info.height)});
      XFree(text);
    }
    if (monitors != nullptr) XRRFreeMonitors(monitors);
  }

  s.primary = XRRGetOutputPrimary(display, root);
  s.scale_factor = read_scale_factor(display);
  const int screen = DefaultScreen(display);
  s.width = DisplayWidth(display, screen);
  s.height = DisplayHeight(display, screen);
  s.mm_width = DisplayWidthMM(display, screen);
  s.mm_height = DisplayHeightMM(display, screen);
  int min_w = 0, min_h = 0, max_w = 0, max_h = 0;
  if (XRRGetScreenSizeRange(display, root, &min_w, &min_h, &max_w, &max_h)) {
    s.limits = {static_cast<std::uint32_t>(min_w), static_cast<std::uint32_t>(min_h),
                static_cast<std::uint32_t>(max_w), static_cast<std::uint32_t>(max_h)};
  } else {
    s.limits = {static_cast<std::uint32_t>(s.width), static_cast<std::uint32_t>(s.height),
                static_cast<std::uint32_t>(s.width), static_cast<std::uint32_t>(s.height)};
  }
  return s;
}

std::vector<MonitorInfo> monitors_of(const Snapshot& s) {
  // When the server names no primary output, X toolkits take the first display as primary.
  const bool primary_listed = std::any_of(s.outputs.begin(), s.outputs.end(),
                                          [&](const ActiveOutput& o) { return o.id == s.primary; });
  std::vector<MonitorInfo> monitors;
  for (const auto& out : s.outputs) {
    const ActiveCrtc& crtc = s.crtcs.at(out.crtc);
    auto refresh = s.refresh_rates.find(crtc.mode);
    MonitorInfo m;
    m.id = out.id;
    m.device_name = out.name;
    // The monitor's own name when its EDID gives one, else the output's (as Windows falls back
    // to the device string); both empty leaves the record's "Unknown Display N".
    m.friendly_name = out.edid_name.empty() ? out.name : out.edid_name;
    m.rect = {crtc.x, crtc.y, crtc.width, crtc.height};
    m.rotation = rotation_degrees(crtc.rotation);
    m.scale_factor = s.scale_factor;
    m.refresh_rate = refresh != s.refresh_rates.end() ? refresh->second : 0.0f;
    m.is_primary = primary_listed ? out.id == s.primary : monitors.empty();
    monitors.push_back(std::move(m));
  }
  // Toolkits take only outputs as primary; these have no mode, so no refresh rate either.
  for (const auto& area : s.outputless) {
    MonitorInfo m;
    m.id = outputless_id(area.name);
    m.device_name = area.text;
    m.friendly_name = area.text;
    m.rect = {area.x, area.y, area.width, area.height};
    m.scale_factor = s.scale_factor;
    m.is_primary = !primary_listed && monitors.empty();
    monitors.push_back(std::move(m));
  }
  return monitors;
}

int physical_size(int pixels, int current_pixels, int current_mm) {
  if (current_pixels > 0 && current_mm > 0) {
    return static_cast<int>(static_cast<double>(pixels) * current_mm / current_pixels + 0.5);
  }
  return static_cast<int>(pixels * 25.4 / 96.0 + 0.5);
}

Error change_error(ErrorKind kind, int code, std::string message) {
  return {kind, std::move(message), code};
}

/// Applies staged positions to the screen within an XSession.
class Applier {
 public:
  Applier(Display* display, ErrorTrap& trap, Snapshot& snapshot)
      : display_(display),
        root_(DefaultRootWindow(display)),
        trap_(trap),
        s_(snapshot),
        width_(snapshot.width),
        height_(snapshot.height) {
    // Errors of the reading (say, a server without providers) are no failure of the change.
    trap_.take();
  }

  Result<void> apply(const std::map<std::string, std::pair<std::int32_t, std::int32_t>>& staged) {
    std::vector<CrtcPlacement> placements;
    for (const auto& [id, crtc] : s_.crtcs) {
      placements.push_back({id, crtc.x, crtc.y, crtc.width, crtc.height});
    }
    for (const auto& [name, position] : staged) {
      auto out = std::find_if(s_.outputs.begin(), s_.outputs.end(),
                              [&name = name](const ActiveOutput& o) { return o.name == name; });
      if (out == s_.outputs.end()) {
        return tl::unexpected(change_error(ErrorKind::NotFound, display_change_code::kFailed,
                                           fmt::format("display {} is no longer attached", name)));
      }
      for (auto& p : placements) {
        if (p.crtc == out->crtc) std::tie(p.x, p.y) = position;
      }
    }
    auto plan = plan_layout(std::move(placements), s_.limits, width_, height_);
    if (!plan) return tl::unexpected(plan.error());

    const int final_w = static_cast<int>(plan->screen_width);
    const int final_h = static_cast<int>(plan->screen_height);
    if (!resize(std::max(width_, final_w), std::max(height_, final_h))) {
      return fail("the X server refused to resize the screen");
    }
    for (const auto& p : plan->crtcs) {
      const ActiveCrtc& crtc = s_.crtcs.at(p.crtc);
      if (p.x == crtc.x && p.y == crtc.y) continue;
      moved_.push_back(p.crtc);
      if (!set_crtc(crtc, p.x, p.y)) {
        return fail(fmt::format("the X server refused to move CRTC {}", p.crtc));
      }
    }
    if (!resize(final_w, final_h)) return fail("the X server refused to resize the screen");
    return {};
  }

  /// Switches the output to its mode of that size whose refresh rate rounds to `rate`, growing
  /// the screen first when the display then reaches beyond it.
  Result<void> set_mode(const std::string& name, std::uint32_t width, std::uint32_t height,
                        std::uint32_t rate) {
    auto out = std::find_if(s_.outputs.begin(), s_.outputs.end(),
                            [&](const ActiveOutput& o) { return o.name == name; });
    if (out == s_.outputs.end()) {
      auto area = std::find_if(s_.outputless.begin(), s_.outputless.end(),
                               [&](const OutputlessMonitor& m) { return m.text == name; });
      if (area != s_.outputless.end()) return set_area_mode(*area, width, height);
      return tl::unexpected(change_error(ErrorKind::NotFound, display_change_code::kFailed,
                                         fmt::format("display {} is not attached", name)));
    }
    const RRMode mode = find_mode(out->id, width, height, rate);
    if (mode == None) {
      return tl::unexpected(change_error(
          ErrorKind::Refused, display_change_code::kBadMode,
          fmt::format("display {} has no mode {}x{} at {} Hz", name, width, height, rate)));
    }
    ActiveCrtc crtc = s_.crtcs.at(out->crtc);
    const bool turned = crtc.rotation & (RR_Rotate_90 | RR_Rotate_270);
    const std::uint32_t shown_w = turned ? height : width;
    const std::uint32_t shown_h = turned ? width : height;
    const auto reach_w = static_cast<std::uint32_t>(std::max(0, crtc.x)) + shown_w;
    const auto reach_h = static_cast<std::uint32_t>(std::max(0, crtc.y)) + shown_h;
    if (reach_w > s_.limits.max_width || reach_h > s_.limits.max_height) {
      return tl::unexpected(change_error(ErrorKind::Refused, display_change_code::kBadMode,
                                         "the screen cannot grow to hold that mode"));
    }
    if (!resize(std::max<int>(width_, static_cast<int>(reach_w)),
                std::max<int>(height_, static_cast<int>(reach_h)))) {
      return fail("the X server refused to resize the screen");
    }
    crtc.mode = mode;
    if (!set_crtc(crtc, crtc.x, crtc.y)) {
      (void)resize(s_.width, s_.height);
      return tl::unexpected(change_error(ErrorKind::Refused, display_change_code::kBadMode,
                                         fmt::format("the X server refused the mode of {}", name)));
    }
    // A smaller mode leaves the screen no larger than its displays.
    int right = static_cast<int>(s_.limits.min_width),
        bottom = static_cast<int>(s_.limits.min_height);
    for (const auto& [id, other] : s_.crtcs) {
      const bool changed = id == crtc.id;
      right = std::max(right, other.x + static_cast<int>(changed ? shown_w : other.width));
      bottom = std::max(bottom, other.y + static_cast<int>(changed ? shown_h : other.height));
    }
    (void)resize(right, bottom);  // a screen left larger is no failure of the mode
    return {};
  }

 private:
  // One of our areas takes any size the screen can grow to hold (it has no modes, nor a refresh
  // rate to choose); another program's monitor without an output is left alone.
  Result<void> set_area_mode(const OutputlessMonitor& area, std::uint32_t width,
                             std::uint32_t height) {
    const auto id = virtual_area_id(area.text);
    if (!id) {
      return tl::unexpected(change_error(ErrorKind::Refused, display_change_code::kBadMode,
                                         fmt::format("display {} has no modes", area.text)));
    }
    if (width == 0 || height == 0 ||
        std::int64_t{std::max(0, area.x)} + width > std::int64_t{s_.limits.max_width} ||
        std::int64_t{std::max(0, area.y)} + height > std::int64_t{s_.limits.max_height}) {
      return tl::unexpected(change_error(ErrorKind::Refused, display_change_code::kBadMode,
                                         "the screen cannot grow to hold that mode"));
    }
    const VirtualArea resized{area.x, area.y, static_cast<int>(width), static_cast<int>(height)};
    if (auto failure = set_virtual_area(display_, *id, resized); !failure.empty()) {
      return tl::unexpected(change_error(ErrorKind::Refused, display_change_code::kBadMode,
                                         fmt::format("display {}: {}", area.text, failure)));
    }
    std::tie(width_, height_) = screen_size(display_);
    // A smaller size leaves the screen no larger than its displays.
    auto [right, bottom] = monitors_extent();
    (void)resize(right, bottom);  // a screen left larger is no failure of the mode
    return {};
  }

  // The right and bottom edges of the monitors the server lists now, at least the smallest screen.
  std::pair<int, int> monitors_extent() {
    int right = static_cast<int>(s_.limits.min_width);
    int bottom = static_cast<int>(s_.limits.min_height);
    int count = 0;
    XRRMonitorInfo* monitors = XRRGetMonitors(display_, root_, True, &count);
    for (int m = 0; m < count; ++m) {
      right = std::max(right, monitors[m].x + monitors[m].width);
      bottom = std::max(bottom, monitors[m].y + monitors[m].height);
    }
    if (monitors != nullptr) XRRFreeMonitors(monitors);
    return {right, bottom};
  }

  RRMode find_mode(RROutput output, std::uint32_t width, std::uint32_t height, std::uint32_t rate) {
    XRROutputInfo* info = XRRGetOutputInfo(display_, s_.resources.get(), output);
    if (info == nullptr) return None;
    RRMode found = None;
    const XRRScreenResources& res = *s_.resources;
    for (int i = 0; i < info->nmode && found == None; ++i) {
      for (int m = 0; m < res.nmode; ++m) {
        const XRRModeInfo& mode = res.modes[m];
        if (mode.id != info->modes[i] || mode.width != width || mode.height != height) continue;
        if (std::lround(s_.refresh_rates[mode.id]) == std::int64_t{rate}) found = mode.id;
      }
    }
    XRRFreeOutputInfo(info);
    return found;
  }

  bool resize(int w, int h) {
    if (w == width_ && h == height_) return true;
    XRRSetScreenSize(display_, root_, w, h, physical_size(w, s_.width, s_.mm_width),
                     physical_size(h, s_.height, s_.mm_height));
    if (trap_.take() != 0) return false;
    width_ = w;
    height_ = h;
    return true;
  }

  bool set_crtc(const ActiveCrtc& crtc, int x, int y) {
    std::vector<RROutput> outputs = crtc.outputs;
    const Status status =
        XRRSetCrtcConfig(display_, s_.resources.get(), crtc.id, CurrentTime, x, y, crtc.mode,
                         crtc.rotation, outputs.data(), static_cast<int>(outputs.size()));
    return trap_.take() == 0 && status == RRSetConfigSuccess;
  }

  // Puts back what was changed before a refusal, so the desktop keeps its old arrangement.
  tl::unexpected<Error> fail(std::string message) {
    bool restored = resize(std::max(width_, s_.width), std::max(height_, s_.height));
    for (auto it = moved_.rbegin(); it != moved_.rend(); ++it) {
      const ActiveCrtc& crtc = s_.crtcs.at(*it);
      restored = set_crtc(crtc, crtc.x, crtc.y) && restored;
    }
    restored = resize(s_.width, s_.height) && restored;
    if (!restored) message += " (and the previous arrangement could not be fully restored)";
    return tl::unexpected(
        change_error(ErrorKind::Refused, display_change_code::kFailed, std::move(message)));
  }

  Display* display_;
  Window root_;
  ErrorTrap& trap_;
  Snapshot& s_;
  int width_;
  int height_;
  std::vector<RRCrtc> moved_;
};

class XrandrConfigurator final : public DisplayConfigurator {
 public:
  explicit XrandrConfigurator(std::string display_name) : display_name_(std::move(display_name)) {}

  Result<std::vector<DisplayDevice>> attached_devices() override {
    auto session = XSession::open(display_name_);
    if (!session) return tl::unexpected(session.error());
    auto snapshot = read_snapshot((*session)->display());
    if (!snapshot) return tl::unexpected(snapshot.error());
    std::vector<DisplayDevice> devices;
    for (const auto& out : snapshot->outputs) {
      devices.push_back(
          {out.index, out.name, out.edid_name.empty() ? out.provider : out.edid_name});
    }
    return devices;
  }

  Result<void> stage_position(const std::string& device, std::int32_t x, std::int32_t y) override {
    auto session = XSession::open(display_name_);
    if (!session) {
      return tl::unexpected(
          change_error(ErrorKind::NotFound, display_change_code::kFailed, session.error().text));
    }
    auto snapshot = read_snapshot((*session)->display());
    const bool attached =
        snapshot && std::any_of(snapshot->outputs.begin(), snapshot->outputs.end(),
                                [&](const ActiveOutput& o) { return o.name == device; });
    if (!attached) {
      return tl::unexpected(change_error(ErrorKind::NotFound, display_change_code::kFailed,
                                         fmt::format("no current mode for display {}", device)));
    }
    staged_[device] = {x, y};
    return {};
  }

  Result<void> apply_staged() override {
    auto staged = std::exchange(staged_, {});
    return with_applier([&](Applier& applier) { return applier.apply(staged); });
  }

  void discard_staged() override { staged_.clear(); }

  Result<void> set_mode(const std::string& device, std::uint32_t width, std::uint32_t height,
                        std::uint32_t refresh_rate) override {
    return with_applier(
        [&](Applier& applier) { return applier.set_mode(device, width, height, refresh_rate); });
  }

 private:
  // Runs `change` on a fresh snapshot with the server grabbed, so that nobody else changes the
  // screen between our reading and our last change.
  template <class Change>
  Result<void> with_applier(Change change) {
    auto session = XSession::open(display_name_);
    if (!session) {
      return tl::unexpected(
          change_error(ErrorKind::Refused, display_change_code::kFailed, session.error().text));
    }
    Display* display = (*session)->display();
    XGrabServer(display);
    auto result = [&]() -> Result<void> {
      auto snapshot = read_snapshot(display);
      if (!snapshot) {
        return tl::unexpected(
            change_error(ErrorKind::Refused, display_change_code::kFailed, snapshot.error().text));
      }
      Applier applier(display, (*session)->trap(), *snapshot);
      return change(applier);
    }();
    XUngrabServer(display);
    return result;
  }

  std::string display_name_;
  std::map<std::string, std::pair<std::int32_t, std::int32_t>> staged_;
};

class XrandrFacility final : public MonitorFacility {
 public:
  explicit XrandrFacility(std::string display_name) : display_name_(std::move(display_name)) {}

  Result<std::vector<MonitorInfo>> monitors() override {
    auto session = XSession::open(display_name_);
    if (!session) return tl::unexpected(session.error());
    auto snapshot = read_snapshot((*session)->display());
    if (!snapshot) return tl::unexpected(snapshot.error());
    return monitors_of(*snapshot);
  }

  Result<std::optional<MonitorInfo>> monitor_at(std::int32_t x, std::int32_t y) override {
    auto all = monitors();
    if (!all) return tl::unexpected(all.error());
    for (auto& m : *all) {
      if (m.rect.contains(x, y)) return std::move(m);
    }
    return std::nullopt;
  }

  std::unique_ptr<DisplayConfigurator> display_configurator() override {
    return std::make_unique<XrandrConfigurator>(display_name_);
  }

  Result<std::vector<std::uint8_t>> edid(std::uint64_t id) override {
    if ((id & kOutputlessFlag) != 0) {
      return fail(ErrorKind::NotFound, fmt::format("display {} has no EDID", id));
    }
    auto session = XSession::open(display_name_);
    if (!session) return tl::unexpected(session.error());
    Display* display = (*session)->display();
    const Atom atom = XInternAtom(display, RR_PROPERTY_RANDR_EDID, True);
    unsigned char* data = nullptr;
    Atom actual_type = None;
    int actual_format = 0;
    unsigned long items = 0, bytes_after = 0;
    // 32 longs of 4 bytes: the base block.
    const bool read = atom != None &&
                      XRRGetOutputProperty(display, static_cast<RROutput>(id), atom, 0, 32, False,
                                           False, AnyPropertyType, &actual_type, &actual_format,
                                           &items, &bytes_after, &data) == Success &&
                      (*session)->trap().take() == 0;
    std::vector<std::uint8_t> bytes;
    if (read && data != nullptr && actual_format == 8) bytes.assign(data, data + items);
    if (data != nullptr) XFree(data);
    if (bytes.empty()) return fail(ErrorKind::NotFound, fmt::format("display {} has no EDID", id));
    return bytes;
  }

 private:
  std::string display_name_;
};

}  // namespace

std::shared_ptr<MonitorFacility> make_monitor_facility(std::string display_name) {
  return std::make_shared<XrandrFacility>(std::move(display_name));
}

}  // namespace platform::xrandr
