// What changes on a captured monitor or window reaches its panel: the real renderer on DUMMY1 of
// the scripts' two-monitor Xorg, a window of the test's own filling DUMMY0 captured as the
// monitor or as a window, with a still head (a network pose source that receives nothing, so
// that nothing but the capture wakes the renderer) and with the virtual glasses. On the window,
// in turn: ten colours, a line typed by xdotool into an xterm, and a 30 fps video.
//
// Each change is timed from the moment the monitor shows it to the moment the panel does. The
// machine may be loaded (CI runs tests side by side), so a late frame is told apart from a lost
// one: a change that never shows within seconds fails at once, and the latencies fail only when
// their median passes the limit or more than two of ten do. The video's rate is measured over a
// few spans, beside the rate at which the monitor itself changed in the same span. Where the
// machine has more runnable work than cores (lavapipe draws on the CPU), the rate and the single
// typing measure are held only to what tells a stalled panel from a slow one.

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "bench/thread_cpu.h"
#include "shared/ar_driver_utils/data/glass_state_persistent.h"
#include "shared/common_kox/data/cli_args.h"
#include "shared/common_kox/data/common_monitor_handler.h"
#include "shared/test_support/child_process.h"
#include "shared/test_support/facility.h"
#include "shared/test_support/loopback_ports.h"
#include "shared/test_support/png_file.h"
#include "shared/test_support/xvfb_server.h"
#include "xr_stage/tests/two_monitor_xorg.h"

// Last: Xlib's macros would clash with the test framework's names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace xr_stage {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using test_support::ChildProcess;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr auto kLatencyLimit = 500ms;
constexpr auto kLost = 5s;  // a change not shown by then never will be

struct Rgb {
  int r = 0, g = 0, b = 0;
};

bool near(Rgb a, Rgb b, int tolerance = 24) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
         std::abs(a.b - b.b) <= tolerance;
}

bool ink(Rgb c, int most) { return c.r + c.g + c.b < most; }

// A rectangle of the root window, read at once.
struct Shot {
  int x = 0, y = 0, width = 0, height = 0;
  std::vector<std::uint32_t> pixels;  // 0xRRGGBB
  Rgb at(int px, int py) const {
    const std::uint32_t p = pixels[static_cast<std::size_t>(py - y) * width + (px - x)];
    return {static_cast<int>(p >> 16 & 0xFF), static_cast<int>(p >> 8 & 0xFF),
            static_cast<int>(p & 0xFF)};
  }
};

Shot shoot(Display* x, int left, int top, int width, int height) {
  Shot shot{left, top, width, height, {}};
  XImage* image = XGetImage(x, DefaultRootWindow(x), left, top, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (!image) return shot;
  shot.pixels.resize(static_cast<std::size_t>(width) * height);
  for (int py = 0; py < height; ++py) {
    for (int px = 0; px < width; ++px) {
      shot.pixels[static_cast<std::size_t>(py) * width + px] =
          static_cast<std::uint32_t>(XGetPixel(image, px, py) & 0xFFFFFF);
    }
  }
  XDestroyImage(image);
  return shot;
}

// Whether more work waits to run than the machine has cores (the one-minute load average).
bool overloaded() {
  double load = 0;
  std::ifstream("/proc/loadavg") >> load;
  return load > static_cast<double>(std::thread::hardware_concurrency());
}

std::string ms(Clock::duration d) {
  return fmt::format("{:.0f} ms", std::chrono::duration<double, std::milli>(d).count());
}

// Where the canvas (the window that fills DUMMY0) shows on DUMMY1: a flat panel seen straight
// on, so that canvas points map onto it by scale and offset.
struct PanelPlace {
  double left = 0, top = 0, width = 0, height = 0;  // root-window pixels
  int x(double canvas_x) const { return static_cast<int>(left + canvas_x * width / kWidth); }
  int y(double canvas_y) const { return static_cast<int>(top + canvas_y * height / kHeight); }
};

struct Case {
  bool still_head;
  bool window_panel;
};

std::string case_name(const ::testing::TestParamInfo<Case>& info) {
  return std::string(info.param.window_panel ? "window" : "monitor") +
         (info.param.still_head ? "_still_head" : "_virtual_glasses");
}

class CapturedPanelLiveness : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    if (!test_support::XvfbServer::dummy_xorg_installed())
      ORVELXR_FACILITY_SKIP() << "Xorg's dummy driver is not installed";
    for (const char* tool : {"xdotool", "xterm", "mpv"}) {
      if (!test_support::on_path(tool)) ORVELXR_FACILITY_SKIP() << tool << " is not installed";
    }
    auto box = test_support::make_sandbox(
        fmt::format("orvelxr-capture-live-{}-{}", ::getpid(), case_name({GetParam(), 0})));
    dir_ = box.dir;
    env_ = box.env;
    xorg_.emplace(dir_ / "x");
    if (!xorg_->running())
      ORVELXR_FACILITY_SKIP() << "the two-monitor Xorg did not start: " << xorg_->error();
    env_["DISPLAY"] = xorg_->display();
    env_["ORVELXR_PLATFORM"] = "";
    env_["HOME"] = (dir_ / "home").string();
    fs::create_directories(dir_ / "home");
    x_ = XOpenDisplay(xorg_->display().c_str());
    ASSERT_NE(x_, nullptr);
    canvas_ = XCreateSimpleWindow(x_, DefaultRootWindow(x_), 0, 0, kWidth, kHeight, 0, 0, 0);
    XStoreName(x_, canvas_, "canvas");
    XMapWindow(x_, canvas_);
    XSync(x_, False);
    // The pointer rests in DUMMY0's corner, clear of what is measured and of the AR space.
    xdotool({"mousemove", std::to_string(kWidth - 4), std::to_string(kHeight - 4)});
  }
  void TearDown() override {
    stage_.reset();
    if (x_) XCloseDisplay(x_);
    xorg_.reset();
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  void xdotool(const std::vector<std::string>& words) {
    ChildProcess p("/usr/bin/xdotool", words, env_);
    EXPECT_EQ(p.wait(10s), std::optional<int>(0)) << p.err();
  }
  // Reads what the renderer printed, so that it never waits on a full pipe.
  void drain() {
    if (stage_) (void)stage_->wait_for_output("\n#never#", 0ms);
  }
  void paint(Rgb c) {
    XSetWindowBackground(x_, canvas_, static_cast<unsigned long>(c.r << 16 | c.g << 8 | c.b));
    XClearWindow(x_, canvas_);
    XSync(x_, False);
  }

  // The renderer on DUMMY1 with the virtual glasses or a still head, showing the canvas on a
  // panel as DUMMY0's monitor or as a window; onboarding done, so no set-up window covers it.
  void start_stage() {
    common_kox::data::CliArgs cli;
    cli.monitor = glasses_monitor();
    if (GetParam().window_panel) {
      common_kox::data::RenderingWindow window;
      window.id = static_cast<std::uint32_t>(canvas_);
      window.name = window.friendly_name = "canvas";
      window.width = kWidth;
      window.height = kHeight;
      window.scale_factor = 1.0;
      window.window_type = common_kox::data::rendering_window_type::PickedTarget{true};
      cli.initial_rendering_monitors.push_back(window);
    } else {
      const char* before = std::getenv("DISPLAY");
      const std::string kept = before ? before : "";
      ::setenv("DISPLAY", xorg_->display().c_str(), 1);
      auto monitor = common_kox::data::CommonMonitorHandler::get_rendering_window_from_index(0);
      before ? ::setenv("DISPLAY", kept.c_str(), 1) : ::unsetenv("DISPLAY");
      ASSERT_TRUE(monitor);
      cli.initial_rendering_monitors.push_back(*monitor);
    }
    const fs::path storage = fs::path(env_["XDG_CONFIG_HOME"]) / "orvel_xr" / "storage";
    for (const char* model : {"Virtual Device", "Remote"}) {
      auto state = ar_driver_utils::data::load_glass_state(model, storage);
      (void)state.update([](auto& s) { s.has_completed_imu_onboarding = true; });
    }
    std::string device = "\"Virtual\"";
    if (GetParam().still_head) {
      // A pose source on a port that nobody sends to.
      const std::uint16_t port = test_support::free_loopback_port(SOCK_DGRAM);
      ASSERT_NE(port, 0);
      device = fmt::format(R"({{"Remote":"127.0.0.1:{}"}})", port);
    }
    stage_ = std::make_unique<ChildProcess>(
        XR_STAGE_BINARY,
        std::vector<std::string>{"--ar-device-type", device, "--json", *cli.stringify()}, env_);
    ASSERT_TRUE(stage_->wait_for_output("Pipelines is ready", 60s))
        << stage_->out() << stage_->err();
  }

  // Waits until the canvas, painted `marker`, shows in the middle of DUMMY1, and measures the
  // panel from there along the middle row and column.
  std::optional<PanelPlace> find_panel(Rgb marker) {
    paint(marker);
    const int cx = kWidth + kWidth / 2, cy = kHeight / 2;
    const bool shown = test_support::eventually(
        [&] {
          drain();
          return near(shoot(x_, cx, cy, 1, 1).at(cx, cy), marker);
        },
        60s);
    if (!shown) return std::nullopt;
    const Shot row = shoot(x_, kWidth, cy, kWidth, 1);
    const Shot column = shoot(x_, cx, 0, 1, kHeight);
    int left = cx, right = cx, top = cy, bottom = cy;
    while (left > kWidth && near(row.at(left - 1, cy), marker)) --left;
    while (right < 2 * kWidth - 1 && near(row.at(right + 1, cy), marker)) ++right;
    while (top > 0 && near(column.at(cx, top - 1), marker)) --top;
    while (bottom < kHeight - 1 && near(column.at(cx, bottom + 1), marker)) ++bottom;
    return PanelPlace{double(left), double(top), double(right + 1 - left),
                      double(bottom + 1 - top)};
  }

  // The DUMMY1 picture, saved in the build's screenshots folder.
  void screenshot(const std::string& step) {
    const Shot s = shoot(x_, kWidth, 0, kWidth, kHeight);
    if (s.pixels.empty()) return;
    std::vector<std::uint8_t> rgba;
    rgba.reserve(s.pixels.size() * 4);
    for (std::uint32_t p : s.pixels) {
      rgba.insert(rgba.end(),
                  {static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
                   static_cast<std::uint8_t>(p), 255});
    }
    EXPECT_TRUE(
        test_support::save_png(test_support::screenshot_path(fmt::format(
                                   "capture_liveness_{}_{}.png", case_name({GetParam(), 0}), step)),
                               kWidth, kHeight, rgba));
  }

  // How long each change took to reach the panel; fails on a change that never came and on
  // latencies that are above the limit too often to be the machine's load.
  void judge(const std::string& what, const std::vector<std::optional<Clock::duration>>& taken) {
    std::vector<Clock::duration> shown;
    std::string said;
    for (const auto& t : taken) {
      said += t ? ms(*t) + " " : "lost ";
      if (t) shown.push_back(*t);
    }
    RecordProperty(what, said);
    std::cout << what << ": " << said << "\n";
    ASSERT_EQ(shown.size(), taken.size()) << what << " not shown: " << said;
    std::sort(shown.begin(), shown.end());
    const auto late = std::count_if(shown.begin(), shown.end(),
                                    [](Clock::duration d) { return d > kLatencyLimit; });
    EXPECT_LE(shown[shown.size() / 2], kLatencyLimit) << what << ": " << said;
    EXPECT_LE(late, 2) << what << ": " << said;
  }

  fs::path dir_;
  std::map<std::string, std::string> env_;
  std::optional<TwoMonitorXorg> xorg_;
  Display* x_ = nullptr;
  ::Window canvas_ = 0;
  std::unique_ptr<ChildProcess> stage_;
};

TEST_P(CapturedPanelLiveness, colours_text_and_video_reach_the_panel_as_they_change) {
  ASSERT_NO_FATAL_FAILURE(start_stage());
  const auto place = find_panel({40, 40, 200});
  screenshot("1_panel");
  ASSERT_TRUE(place) << "the canvas never showed on the panel\n" << stage_->err();

  // Ten colours: each timed until three points of the panel show it.
  const Rgb colours[] = {{230, 30, 30},  {30, 200, 30},  {240, 240, 40}, {200, 40, 200},
                         {40, 200, 210}, {250, 140, 20}, {120, 60, 20},  {250, 250, 250},
                         {90, 90, 90},   {20, 20, 120}};
  const std::pair<double, double> points[] = {{kWidth / 2, kHeight / 2}, {300, 200}, {1600, 900}};
  std::vector<std::optional<Clock::duration>> colour_latency;
  for (const Rgb& c : colours) {
    paint(c);
    const auto start = Clock::now();
    std::optional<Clock::duration> taken;
    while (!taken && Clock::now() - start < kLost) {
      drain();
      const bool all = std::all_of(std::begin(points), std::end(points), [&](const auto& p) {
        const int px = place->x(p.first), py = place->y(p.second);
        return near(shoot(x_, px, py, 1, 1).at(px, py), c);
      });
      if (all) taken = Clock::now() - start;
    }
    colour_latency.push_back(taken);
  }
  screenshot("2_colours");
  ASSERT_NO_FATAL_FAILURE(judge("colours", colour_latency));

  // A line typed into an xterm on the canvas reads complete on the panel: its ink reaches as far
  // right there as on the monitor.
  paint({255, 255, 255});
  constexpr int kColumns = 40;
  ChildProcess xterm(
      "/usr/bin/xterm",
      {"-into", std::to_string(canvas_), "-geometry", fmt::format("{}x3+60+60", kColumns), "-fa",
       "DejaVu Sans Mono", "-fs", "28", "-bg", "white", "-fg", "black", "-e", "sh"},
      env_);
  ::Window term = 0;
  ASSERT_TRUE(test_support::eventually(
      [&] {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (XQueryTree(x_, canvas_, &root, &parent, &children, &count) && count > 0)
          term = children[0];
        if (children) XFree(children);
        XWindowAttributes a{};
        return term && XGetWindowAttributes(x_, term, &a) && a.map_state == IsViewable;
      },
      10s));
  XWindowAttributes box{};
  XGetWindowAttributes(x_, term, &box);
  const double cell = (box.width - 4) / double(kColumns);
  // The right end of the ink in the xterm's box, in canvas pixels, on the monitor or the panel.
  const auto monitor_extent = [&] {
    const Shot s = shoot(x_, box.x + 4, box.y + 4, box.width - 8, box.height - 8);
    int right = 0;
    for (int py = s.y; py < s.y + s.height; ++py)
      for (int px = s.x; px < s.x + s.width; ++px)
        if (ink(s.at(px, py), 300)) right = std::max(right, px);
    return double(right);
  };
  const auto panel_extent = [&] {
    const int l = place->x(box.x + 4), t = place->y(box.y + 4);
    const Shot s =
        shoot(x_, l, t, place->x(box.x + box.width - 4) - l, place->y(box.y + box.height - 4) - t);
    int right = -1;
    for (int py = s.y; py < s.y + s.height; ++py)
      for (int px = s.x; px < s.x + s.width; ++px)
        if (ink(s.at(px, py), 450)) right = std::max(right, px);
    return right < 0 ? 0.0 : (right + 1 - place->left) * kWidth / place->width;
  };
  double before = 0;
  ASSERT_TRUE(test_support::eventually(
      [&] {
        drain();
        before = monitor_extent();
        return before > box.x + cell && panel_extent() > before - cell / 2;
      },
      10s))
      << "no prompt on the panel";
  xdotool({"windowfocus", "--sync", std::to_string(term)});
  const std::string line = "echo orvel 0123456789";
  xdotool({"type", "--delay", "15", line});
  const double complete = before + (line.size() - 0.5) * cell;
  std::optional<Clock::time_point> on_monitor;
  ASSERT_TRUE(test_support::eventually(
      [&] {
        if (monitor_extent() < complete) return false;
        on_monitor = Clock::now();
        return true;
      },
      10s))
      << "the xterm did not show the typed line";
  std::optional<Clock::duration> text_latency;
  while (!text_latency && Clock::now() - *on_monitor < kLost) {
    drain();
    if (panel_extent() >= complete) text_latency = Clock::now() - *on_monitor;
  }
  screenshot("3_text");
  std::cout << "typed line on the panel after " << (text_latency ? ms(*text_latency) : "never")
            << "\n";
  ASSERT_TRUE(text_latency) << "the panel never read the whole line (" << panel_extent() << " of "
                            << complete << ")";
  // One measure, not ten: on a machine with more work than cores it may be late, not lost.
  EXPECT_LE(*text_latency, overloaded() ? 4 * kLatencyLimit : kLatencyLimit);
  xterm.signal(SIGTERM);
  (void)xterm.wait(5s);

  // A 30 fps video in a window on the canvas: the panel changes with it.
  const int vx = 720, vy = 400, vw = 480, vh = 270;
  ::Window screen = XCreateSimpleWindow(x_, canvas_, vx, vy, vw, vh, 0, 0, 0);
  XMapWindow(x_, screen);
  XSync(x_, False);
  ChildProcess player("/usr/bin/mpv",
                      {"--no-config", "--really-quiet", "--vo=x11", "--no-audio", "--loop=inf",
                       "--wid=" + std::to_string(screen),
                       fmt::format("av://lavfi:testsrc=size={}x{}:rate=30", vw, vh)},
                      env_);
  const int pl = place->x(vx + 8), pt = place->y(vy + 8);
  const int pw = place->x(vx + vw - 8) - pl, ph = place->y(vy + vh - 8) - pt;
  // Changes counted over a span of polls of both the monitor and the panel.
  const auto rates = [&](Clock::duration span) {
    std::vector<std::uint32_t> last_monitor, last_panel;
    int monitor_changes = 0, panel_changes = 0;
    const auto start = Clock::now();
    while (Clock::now() - start < span) {
      drain();
      auto m = shoot(x_, vx + 8, vy + 8, vw - 16, vh - 16).pixels;
      auto p = shoot(x_, pl, pt, pw, ph).pixels;
      monitor_changes += !last_monitor.empty() && m != last_monitor;
      panel_changes += !last_panel.empty() && p != last_panel;
      last_monitor = std::move(m);
      last_panel = std::move(p);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return std::pair{monitor_changes / seconds, panel_changes / seconds};
  };
  ASSERT_TRUE(test_support::eventually([&] { return rates(300ms).first > 5; }, 20s))
      << "the video did not play";
  // The panel follows at 25 of the video's 30 frames a second (fewer when the player itself
  // falls behind). Each drawn frame costs the renderer tens of milliseconds of CPU on lavapipe:
  // on a machine with more runnable work than cores it draws fewer, and there only a panel
  // that stalls (a few changes a second) is a fault.
  const auto wanted = [](double monitor_rate) {
    return std::min(25.0, monitor_rate * 25.0 / 30.0) / (overloaded() ? 4.0 : 1.0);
  };
  std::pair<double, double> best{0, 0};
  for (int span = 0; span < 3; ++span) {
    const double cpu0 = bench_support::cpu_seconds(fmt::format("/proc/{}/stat", stage_->pid()));
    const auto t0 = Clock::now();
    const auto r = rates(2s);
    const double cores =
        (bench_support::cpu_seconds(fmt::format("/proc/{}/stat", stage_->pid())) - cpu0) /
        std::chrono::duration<double>(Clock::now() - t0).count();
    std::cout << fmt::format("video: monitor {:.1f}/s, panel {:.1f}/s, renderer {:.2f} cores\n",
                             r.first, r.second, cores);
    if (r.second > best.second) best = r;
    if (r.second >= wanted(r.first)) break;
  }
  screenshot("4_video");
  RecordProperty("video_panel_rate", fmt::format("{:.1f}", best.second));
  RecordProperty("video_monitor_rate", fmt::format("{:.1f}", best.first));
  EXPECT_GE(best.second, wanted(best.first))
      << "the monitor changed " << best.first << " times a second"
      << (overloaded() ? " on a machine with more work than cores" : "");
  player.signal(SIGTERM);
  (void)player.wait(5s);

  stage_->signal(SIGTERM);
  EXPECT_EQ(stage_->wait(10s), std::optional<int>(0)) << stage_->err();
}

INSTANTIATE_TEST_SUITE_P(PoseSources, CapturedPanelLiveness,
                         ::testing::Values(Case{true, false}, Case{false, false}, Case{true, true},
                                           Case{false, true}),
                         case_name);

}  // namespace
}  // namespace xr_stage
