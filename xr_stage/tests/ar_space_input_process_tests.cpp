// The AR space worked with mouse and keyboard as a user would: xr_stage on the second monitor of
// a private Xorg with two monitors, the first monitor on its panel, the virtual glasses new (so
// the set-up window shows), and xdotool's quick clicks and keys. Each step leaves a screenshot
// of the AR space under build/screenshots/.

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "shared/common_kox/data/cli_args.h"
#include "shared/common_kox/data/common_monitor_handler.h"
#include "shared/test_support/child_process.h"
#include "shared/test_support/click_window.h"
#include "shared/test_support/eventually.h"
#include "shared/test_support/facility.h"
#include "shared/test_support/png_file.h"
#include "shared/test_support/xvfb_server.h"
#include "xr_stage/tests/two_monitor_xorg.h"

// Last: Xlib's macros would clash with the test framework's names.
#include "xr_stage/tests/root_picture.h"

namespace xr_stage {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::ChildProcess;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
// Places in the AR space (the second monitor) where the renderer's own windows stand.
constexpr int kSkipX = 754, kSkipY = 610;                  // the set-up window's Skip
constexpr int kGearX = 911, kGearY = 1015;                 // the dock's settings button
constexpr int kAppsX = 1032, kAppsY = 1015;                // the dock's applications button
constexpr int kSettingsTitleY = 211;                       // the settings window's title bar
constexpr int kSettingsLeft = 500, kSettingsRight = 1420;  // inside the settings window
constexpr int kSettingsTop = 240, kSettingsBottom = 860;

using Rgba = std::array<std::uint8_t, 4>;

// One picture of the AR space's monitor.
struct Picture {
  std::vector<std::uint8_t> rgba;
  Rgba at(int x, int y) const {
    const auto i = (static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
  }
};

// ImGui's buttons and active title bars are blue.
bool blue(Rgba p) { return p[2] > 70 && p[2] > p[0] + 40; }

// Pixels in the settings window that differ strongly from `before`: the window lets 6 % of what
// lies behind it through, so only something drawn over it changes them this much.
int covered_pixels(const Picture& now, const Picture& before) {
  int changed = 0;
  for (int y = kSettingsTop; y < kSettingsBottom; y += 2) {
    for (int x = kSettingsLeft; x < kSettingsRight; x += 2) {
      const Rgba a = now.at(x, y), b = before.at(x, y);
      for (int c = 0; c < 3; ++c) {
        if (std::abs(int(a[c]) - int(b[c])) > 60) {
          ++changed;
          break;
        }
      }
    }
  }
  return changed;
}

bool lit(Rgba c) { return c[0] + c[1] + c[2] > 600; }

// How much taller the panel stands near its left end than at (x, y): a flat panel seen straight
// on not at all, a bent one (its ends come nearer) by many pixels.
int bend(const Picture& p, int x, int y) {
  const auto height = [&](int column) {
    int top = y, bottom = y;
    while (top > 0 && lit(p.at(column, top - 1))) --top;
    while (bottom < kHeight - 1 && lit(p.at(column, bottom + 1))) ++bottom;
    return bottom - top;
  };
  int left = x;
  while (left > 0 && lit(p.at(left - 1, y))) --left;
  return height(left + 20) - height(x);
}

class ArSpaceInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test_support::XvfbServer::dummy_xorg_installed())
      ORVELXR_FACILITY_SKIP() << "Xorg's dummy driver is not installed";
    if (!fs::exists("/usr/bin/xdotool")) ORVELXR_FACILITY_SKIP() << "xdotool is not installed";
    auto box = test_support::make_sandbox("orvelxr-ar-input-" + std::to_string(::getpid()));
    dir_ = box.dir;
    env_ = box.env;
    xorg_.emplace(dir_ / "x");
    if (!xorg_->running())
      ORVELXR_FACILITY_SKIP() << "the two-monitor Xorg did not start: " << xorg_->error();
    display_ = xorg_->display();
    env_["DISPLAY"] = display_;
    env_["ORVELXR_PLATFORM"] = "";
    x_ = XOpenDisplay(display_.c_str());
    ASSERT_NE(x_, nullptr);
  }
  void TearDown() override {
    if (x_) XCloseDisplay(x_);
    xorg_.reset();
    fs::remove_all(dir_);
  }

  // xdotool with these words, on the test's display.
  std::string xdotool(const std::vector<std::string>& words) {
    ChildProcess p("/usr/bin/xdotool", words, env_);
    EXPECT_EQ(p.wait(10s), std::optional<int>(0)) << p.err();
    return p.out();
  }
  // A quick click (press and release at once) at a point of the AR space's monitor.
  void click(int x, int y) {
    xdotool({"mousemove", std::to_string(kWidth + x), std::to_string(y), "click", "1"});
  }
  std::pair<int, int> pointer() {
    std::istringstream words(xdotool({"getmouselocation"}));
    std::string x, y;
    words >> x >> y;  // "x:2674 y:610 ..."
    return {std::stoi(x.substr(2)), std::stoi(y.substr(2))};
  }

  Picture picture() { return {root_rgba(x_, kWidth, 0, kWidth, kHeight)}; }
  // Pictures until one shows `shown` (at most 20 s); that one is saved as `name`.
  std::optional<Picture> until(const std::function<bool(const Picture&)>& shown,
                               const std::string& name) {
    std::optional<Picture> found;
    test_support::eventually(
        [&] {
          Picture p = picture();
          if (!shown(p)) return false;
          found = std::move(p);
          return true;
        },
        20s);
    const Picture& kept = found ? *found : picture();
    EXPECT_TRUE(
        test_support::save_png(test_support::screenshot_path(name), kWidth, kHeight, kept.rgba));
    return found;
  }

  fs::path dir_;
  std::map<std::string, std::string> env_;
  std::optional<TwoMonitorXorg> xorg_;
  std::string display_;
  Display* x_ = nullptr;
};

TEST_F(ArSpaceInputTest, the_renderers_windows_dock_and_keys_work_with_quick_clicks) {
#ifndef XR_WEB_ENGINE_DIR
  ORVELXR_FACILITY_SKIP() << "no web engine in this build";
#else
  // The first monitor's desktop: one white window that hears every click that reaches it.
  test_support::ClickWindow desktop(display_, 0, 0, kWidth, kHeight, "desktop");
  ASSERT_TRUE(desktop.ok());
  common_kox::data::CliArgs cli;
  cli.monitor = glasses_monitor();
  // The first monitor on a panel, found as the UI finds it.
  {
    const char* before = std::getenv("DISPLAY");
    const std::string kept = before ? before : "";
    ::setenv("DISPLAY", display_.c_str(), 1);
    auto desktop_monitor =
        common_kox::data::CommonMonitorHandler::get_rendering_window_from_index(0);
    before ? ::setenv("DISPLAY", kept.c_str(), 1) : ::unsetenv("DISPLAY");
    ASSERT_TRUE(desktop_monitor);
    cli.initial_rendering_monitors.push_back(*desktop_monitor);
  }
  ChildProcess stage(XR_STAGE_BINARY,
                     {"--ar-device-type", "\"Virtual\"", "--web-engine-path", XR_WEB_ENGINE_DIR,
                      "--json", *cli.stringify()},
                     env_);
  ASSERT_TRUE(stage.wait_for_output("Pipelines is ready", 60s)) << stage.out() << stage.err();

  // New glasses: the set-up window stands in the middle. One quick click on Skip closes it.
  ASSERT_TRUE(until([](const Picture& p) { return blue(p.at(kSkipX, kSkipY)); },
                    "ar_space_input_1_setup_window.png"))
      << "no set-up window";
  click(kSkipX, kSkipY);
  ASSERT_TRUE(stage.wait_for_error("saved new glasses_state_Virtual_Device", 10s)) << stage.err();
  EXPECT_TRUE(until([](const Picture& p) { return !blue(p.at(kSkipX, kSkipY)); },
                    "ar_space_input_2_setup_skipped.png"))
      << "the set-up window stayed";
  // Nothing behind it took the click: no hit on the panel, the pointer still where it was.
  EXPECT_EQ((stage.out() + stage.err()).find("Screen Hit"), std::string::npos) << stage.err();
  EXPECT_EQ(pointer(), std::make_pair(kWidth + kSkipX, kSkipY));
  EXPECT_FALSE(desktop.next_press(100ms));

  // The dock's gear opens the settings window.
  click(kGearX, kGearY);
  const auto settings = until([](const Picture& p) { return blue(p.at(900, kSettingsTitleY)); },
                              "ar_space_input_3_settings_window.png");
  ASSERT_TRUE(settings) << "no settings window";

  // The apps button, and then Ctrl+Shift+A, open the apps launcher above the settings window;
  // each closes it again.
  const auto launcher_above = [&](const Picture& p) { return covered_pixels(p, *settings) > 2000; };
  const auto launcher_gone = [&](const Picture& p) { return covered_pixels(p, *settings) < 200; };
  click(kAppsX, kAppsY);
  EXPECT_TRUE(until(launcher_above, "ar_space_input_4_launcher_from_dock.png"))
      << "the launcher is not above the settings window";
  click(kAppsX, kAppsY);
  EXPECT_TRUE(until(launcher_gone, "ar_space_input_5_launcher_closed.png"));
  xdotool({"key", "ctrl+shift+a"});
  EXPECT_TRUE(until(launcher_above, "ar_space_input_6_launcher_from_keys.png"))
      << "Ctrl+Shift+A showed no launcher above the settings window";
  xdotool({"key", "ctrl+shift+a"});
  const auto closed = until(launcher_gone, "ar_space_input_7_launcher_closed_by_keys.png");
  ASSERT_TRUE(closed);

  // With the settings window closed (Ctrl+M), C bends the panel held with the mouse. The pointer
  // goes onto the panel first (the middle of the white desktop beside the window), so that the
  // press finds it there.
  int sx = 0, sy = 0, n = 0;
  for (int y = 60; y < 940; y += 4) {
    for (int x = 0; x < kWidth; x += 4) {
      const Rgba c = closed->at(x, y);
      if (lit(c)) sx += x, sy += y, ++n;
    }
  }
  ASSERT_GT(n, 0) << "no panel in view";
  const int px = sx / n, py = sy / n;
  xdotool({"mousemove", std::to_string(kWidth + px), std::to_string(py)});
  xdotool({"key", "ctrl+m"});
  const auto flat = until(
      [&](const Picture& p) {
        return lit(p.at(px, py));  // the white desktop where the window was
      },
      "ar_space_input_8_panel_flat.png");
  ASSERT_TRUE(flat) << "the settings window stayed";
  const int flat_bend = bend(*flat, px, py);
  xdotool({"mousedown", "1"});
  for (int i = 0; i < 3; ++i) xdotool({"key", "c"});
  xdotool({"mouseup", "1"});
  EXPECT_TRUE(until([&](const Picture& p) { return bend(p, px, py) > flat_bend + 10; },
                    "ar_space_input_9_panel_curved.png"))
      << "C changed nothing";

  stage.signal(SIGTERM);
  EXPECT_EQ(stage.wait(5s), std::optional<int>(0)) << stage.err();
#endif
}

}  // namespace
}  // namespace xr_stage
