// After an app is started from the launcher, the keys typed reach the AR space and not the app's
// real window, which the user wearing the glasses cannot see: xr_stage on the second monitor of
// the scripts' two-monitor Xorg, an xterm started by a click on its launcher tile.

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "shared/ar_driver_utils/data/glass_state_persistent.h"
#include "shared/common_kox/data/cli_args.h"
#include "shared/test_support/child_process.h"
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
constexpr int kAppsX = 985, kAppsY = 1000;  // inside the dock's applications button

std::string file_text(const fs::path& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The AR space's monitor (the second).
std::vector<std::uint8_t> ar_monitor(Display* x) {
  return root_rgba(x, kWidth, 0, kWidth, kHeight);
}

// The middle of the strongly coloured pixels that `after` has and `before` has not: a tile
// without an icon is a disc of one saturated colour.
std::optional<std::pair<int, int>> new_colour(const std::vector<std::uint8_t>& before,
                                              const std::vector<std::uint8_t>& after) {
  long sx = 0, sy = 0, n = 0;
  for (int y = 100; y < kHeight - 150; y += 2) {  // below the panel's bar, above the dock
    for (int px = 0; px < kWidth; px += 2) {
      const auto i = (static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(px)) * 4;
      const auto saturation = [&](const std::vector<std::uint8_t>& p) {
        const int r = p[i], g = p[i + 1], b = p[i + 2];
        return std::max({r, g, b}) - std::min({r, g, b});
      };
      if (saturation(after) > 100 && saturation(before) < 40) sx += px, sy += y, ++n;
    }
  }
  if (n < 200) return std::nullopt;
  return std::pair{static_cast<int>(sx / n), static_cast<int>(sy / n)};
}

Window focus_of(Display* x) {
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(x, &focus, &revert);
  return focus;
}

TEST(LaunchFocus, after_a_launch_from_the_launcher_keys_reach_the_ar_space_not_the_app) {
  if (!test_support::XvfbServer::dummy_xorg_installed())
    ORVELXR_FACILITY_SKIP() << "Xorg's dummy driver is not installed";
  for (const char* tool : {"xdotool", "xterm"}) {
    if (!test_support::on_path(tool)) ORVELXR_FACILITY_SKIP() << tool << " is not installed";
  }
  auto box = test_support::make_sandbox("orvelxr-launch-focus-" + std::to_string(::getpid()));
  TwoMonitorXorg xorg(box.dir / "x");
  if (!xorg.running())
    ORVELXR_FACILITY_SKIP() << "the two-monitor Xorg did not start: " << xorg.error();
  auto env = box.env;
  env["DISPLAY"] = xorg.display();
  env["ORVELXR_PLATFORM"] = "";
  env["LC_ALL"] = "C.utf8";
  env["HOME"] = (box.dir / "home").string();
  fs::create_directories(box.dir / "home");
  // The one app the launcher offers: an xterm that writes every key it gets to a file at once.
  const fs::path typed = box.dir / "typed.txt";
  std::ofstream(typed).flush();
  const fs::path script = box.dir / "typing-target.sh";
  std::ofstream(script) << "#!/bin/sh\nexec xterm -title typing-target -e sh -c 'stty -icanon; "
                           "exec cat > \""
                        << typed.string() << "\"'\n";
  fs::permissions(script, fs::perms::owner_all);
  env["XDG_DATA_HOME"] = (box.dir / "data").string();
  // The system's data folders without its apps: the Vulkan driver is found through them.
  fs::create_directories(box.dir / "share");
  fs::create_directory_symlink("/usr/share/vulkan", box.dir / "share" / "vulkan");
  env["XDG_DATA_DIRS"] = (box.dir / "share").string();
  fs::create_directories(box.dir / "data" / "applications");
  std::ofstream(box.dir / "data" / "applications" / "typing-target.desktop")
      << "[Desktop Entry]\nType=Application\nName=Typing Target\nExec=" << script.string() << "\n";
  {
    auto glasses = ar_driver_utils::data::load_glass_state(
        "Virtual Device", fs::path(env["XDG_CONFIG_HOME"]) / "orvel_xr" / "storage");
    (void)glasses.update([](auto& s) { s.has_completed_imu_onboarding = true; });
  }
  Display* x = XOpenDisplay(xorg.display().c_str());
  ASSERT_NE(x, nullptr);

  common_kox::data::CliArgs cli;
  cli.monitor = glasses_monitor();
  ChildProcess stage(XR_STAGE_BINARY,
                     {"--ar-device-type", "\"Virtual\"", "--json", *cli.stringify()}, env);
  ASSERT_TRUE(stage.wait_for_output("Pipelines is ready", 60s)) << stage.out() << stage.err();
  ASSERT_TRUE(stage.wait_for_error("discovered 1 desktop applications", 30s)) << stage.err();
  const auto drain = [&] { (void)stage.wait_for_output("\n#never#", 5ms); };
  const auto xdotool = [&](const std::vector<std::string>& words) {
    ChildProcess tool("/usr/bin/xdotool", words, env);
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    std::optional<int> status;
    while (!(status = tool.wait(5ms)) && std::chrono::steady_clock::now() < deadline) drain();
    EXPECT_EQ(status, std::optional<int>(0)) << tool.err();
    return tool.out();
  };

  // The renderer's window has the keyboard (the pointer rests in the AR space).
  xdotool({"mousemove", std::to_string(kWidth + kWidth / 2), "40"});
  const std::string ours = xdotool({"search", "--sync", "--onlyvisible", "--name", "OrvelXR"});
  ASSERT_FALSE(ours.empty());
  const Window renderer = std::stoul(ours.substr(0, ours.find('\n')));
  XSetInputFocus(x, renderer, RevertToParent, CurrentTime);
  XSync(x, False);
  // Once the AR space is drawn, its dock's blue apps button opens the launcher.
  std::vector<std::uint8_t> before;
  ASSERT_TRUE(test_support::eventually(
      [&] {
        drain();
        before = ar_monitor(x);
        const auto i = (static_cast<std::size_t>(kAppsY) * kWidth + kAppsX) * 4;
        return before[i + 2] > 70 && before[i + 2] > before[i] + 40;
      },
      30s))
      << "the AR space was not drawn";
  xdotool({"mousemove", std::to_string(kWidth + kAppsX), std::to_string(kAppsY), "click", "1"});
  std::optional<std::pair<int, int>> tile;
  EXPECT_TRUE(test_support::eventually(
      [&] {
        drain();
        tile = new_colour(before, ar_monitor(x));
        return tile.has_value();
      },
      20s))
      << "the launcher shows no tile: " << stage.err();
  const auto opened = ar_monitor(x);
  EXPECT_TRUE(test_support::save_png(test_support::screenshot_path("launch_focus_1_launcher.png"),
                                     kWidth, kHeight, opened));
  ASSERT_TRUE(tile);

  xdotool({"mousemove", std::to_string(kWidth + tile->first), std::to_string(tile->second), "click",
           "1"});
  ASSERT_TRUE(stage.wait_for_error("Launching application", 20s)) << stage.err();
  const std::string app = xdotool({"search", "--sync", "--onlyvisible", "--name", "typing-target"});
  ASSERT_FALSE(app.empty()) << "the app did not start";
  // The renderer's window has or takes back the keyboard, however the app's window came up.
  EXPECT_TRUE(test_support::eventually(
      [&] {
        drain();
        return focus_of(x) == renderer;
      },
      20s))
      << "the keyboard focus is on window " << focus_of(x);
  xdotool({"key", "space"});
  EXPECT_TRUE(stage.wait_for_output("Starting calibration", 20s))
      << "the key did not reach the AR space";
  EXPECT_TRUE(test_support::save_png(test_support::screenshot_path("launch_focus_2_typed.png"),
                                     kWidth, kHeight, ar_monitor(x)));
  EXPECT_EQ(file_text(typed), "") << "the key reached the app";

  stage.signal(SIGTERM);
  EXPECT_EQ(stage.wait(5s), std::optional<int>(0)) << stage.err();
  xdotool({"search", "--name", "typing-target", "windowkill"});
  XCloseDisplay(x);
  std::error_code ignored;
  fs::remove_all(box.dir, ignored);
}

}  // namespace
}  // namespace xr_stage
