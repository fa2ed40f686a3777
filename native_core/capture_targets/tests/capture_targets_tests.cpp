// Capture targets on the fake desktop and on an Xvfb server: which displays and windows are
// listed, in which order, and the capture sizes made from them.

#include "native_core/capture_targets/capture_targets.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/fake/fake_desktop_windows.h"
#include "platform/fake/fake_monitors.h"
#include "platform/linux/x11_windows.h"
#include "platform/linux/xrandr_monitors.h"
#include "shared/test_support/facility.h"
#include "shared/test_support/scoped_env.h"
#include "shared/test_support/scoped_facility.h"
#include "shared/test_support/temp_folder.h"
#include "shared/test_support/xterm.h"
#include "shared/test_support/xvfb_server.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace native_core::capture_targets {
namespace {

using common_kox::data::Resolution;
using Kind = Target::Kind;

platform::WindowInfo window(std::uint64_t handle, std::uint32_t pid, std::string title,
                            bool visible = true, bool tool = false) {
  platform::WindowInfo w{
      handle, pid, std::move(title), visible, false, false, platform::WindowRect{5, 5, 640, 480}};
  w.tool_window = tool;
  return w;
}

class FakeDesktopTargets : public ::testing::Test {
 protected:
  void SetUp() override {
    auto own = static_cast<std::uint32_t>(::getpid());
    for (const auto& w : {window(0x10, 77, "Editor"), window(0x11, 77, "Palette", true, true),
                          window(0x12, 77, "Hidden", false), window(0x13, own, "Our own UI"),
                          window(0x14, 78, ""), window(0x1'0000'0015, 79, "Player")}) {
      windows->add_window(w);
    }
  }

  std::shared_ptr<platform::FakeMonitorFacility> monitors =
      std::make_shared<platform::FakeMonitorFacility>(
          platform::FakeMonitorFacility::standard_monitors());
  std::shared_ptr<platform::FakeDesktopWindows> windows =
      std::make_shared<platform::FakeDesktopWindows>();
  test_support::ScopedFacility<platform::MonitorFacility> monitors_scope{
      platform::set_monitor_facility, monitors};
  test_support::ScopedFacility<platform::DesktopWindows> windows_scope{
      platform::set_desktop_windows, windows};
};

TEST_F(FakeDesktopTargets, displays_come_first_then_the_windows_that_can_be_captured) {
  auto targets = get_all_targets();
  ASSERT_TRUE(targets.has_value()) << targets.error().text;
  const std::vector<Target> expected{
      {Kind::Display, 1, "FAKE-1", 1, std::pair{1920, 1080}, std::nullopt},
      {Kind::Display, 2, "FAKE-2", 2, std::pair{1920, 1080}, std::nullopt},
      {Kind::Window, 0x10, "Editor", 0x10, std::pair{640, 480}, std::nullopt},
      {Kind::Window, 0x14, "", 0x14, std::pair{640, 480}, std::nullopt},
      {Kind::Window, 0x15, "Player", 0x1'0000'0015, std::pair{640, 480}, std::nullopt},
  };
  EXPECT_EQ(*targets, expected)
      << "no tool window, hidden window or window of this process; the id is the low 32 bits";
}

TEST_F(FakeDesktopTargets, a_listing_that_fails_fails_the_call_with_its_text_and_kind) {
  windows->fail_listing("no window manager");
  EXPECT_EQ(get_all_targets().error().text, "Failed to enumerate windows: no window manager");
  monitors->fail_listing("no screen");
  EXPECT_EQ(get_all_targets().error().text, "Failed to enumerate monitors: no screen");
  EXPECT_EQ(get_main_display().error().text, "Failed to get primary monitor: no screen");
  EXPECT_EQ(is_capture_supported().error().text, "Failed to check support: no screen");
  EXPECT_EQ(get_main_display().error().kind, platform::ErrorKind::Failed) << "the facility's kind";
}

TEST_F(FakeDesktopTargets, sizes_are_read_live_and_the_main_display_is_the_primary) {
  auto all = platform::FakeMonitorFacility::standard_monitors();
  all[0].is_primary = false;
  all[1].is_primary = true;
  all[1].rect.width = 2560;
  monitors->set_monitors(all);
  auto main = get_main_display();
  ASSERT_TRUE(main.has_value());
  EXPECT_EQ(main->id, 2u);

  Target editor{Kind::Window, 0x10, "Editor", 0x10, std::pair{640, 480}, std::nullopt};
  auto moved = window(0x10, 77, "Editor");
  moved.rect = platform::WindowRect{0, 0, 1000, 700};
  windows->update_window(moved);
  EXPECT_EQ(target_dimensions(editor), (std::pair<std::uint32_t, std::uint32_t>{1000, 700}));
  windows->remove_window(0x10);
  EXPECT_EQ(target_dimensions(editor), (std::pair<std::uint32_t, std::uint32_t>{0, 0}));

  EXPECT_EQ(crop_area(std::nullopt, std::nullopt), (CropRect{0, 0, 2560, 1080}))
      << "without a target, the primary display";
}

TEST(CaptureSizes, crops_are_evened_away_from_zero) {
  struct Case {
    double in, out;
  };
  for (const auto& [in, out] : {Case{101.7, 102}, Case{100.2, 100}, Case{50, 50}, Case{719, 720},
                                Case{1279.5, 1280}, Case{-2.5, -4}, Case{-3.2, -4}, Case{0, 0}}) {
    EXPECT_EQ(crop_even(in), out) << in;
  }
  EXPECT_EQ(crop_area(std::nullopt, CropRect{101.7, 50, 1279.5, 719}),
            (CropRect{102, 50, 1280, 720}));
}

TEST(CaptureSizes, the_frame_is_capped_at_the_preset_width_and_even) {
  struct Case {
    double width, height;
    Resolution preset;
    std::pair<std::uint32_t, std::uint32_t> frame;
  };
  const Case cases[] = {
      {2560, 1080, Resolution::R1080p, {1920, 810}},
      {2560, 1080, Resolution::R720p, {1280, 540}},
      {2560, 1080, Resolution::Captured, {2560, 1080}},
      {1001, 601, Resolution::Captured, {1000, 600}},
      {800, 600, Resolution::R4320p, {800, 600}},
      {1e12, 2, Resolution::Captured, {4294967294u, 2}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(output_frame_size(c.width, c.height, c.preset), c.frame)
        << c.width << "x" << c.height;
  }
  EXPECT_EQ(output_frame_size(std::nullopt, CropRect{0, 0, 1001, 601}, Resolution::Captured),
            (std::pair<std::uint32_t, std::uint32_t>{1002, 602}));
}

TEST(XvfbTargets, the_screen_and_a_shown_window_are_targets) {
  if (!test_support::XvfbServer::installed() || !test_support::Xterm::installed()) {
    ORVELXR_FACILITY_SKIP() << "Xvfb or xterm is not installed";
  }
  auto server = test_support::XvfbServer::start();
  ASSERT_TRUE(server);
  test_support::DisplayEnvironment environment(*server);
  test_support::ScopedFacility<platform::MonitorFacility> monitors{
      platform::set_monitor_facility, platform::xrandr::make_monitor_facility(server->display())};
  test_support::ScopedFacility<platform::DesktopWindows> windows{
      platform::set_desktop_windows, platform::x11::make_desktop_windows()};
  EXPECT_EQ(is_capture_supported(), true);

  test_support::TempFolder folder;
  auto xterm = test_support::Xterm::start("Capture me", folder.path());
  ASSERT_TRUE(xterm);
  const unsigned long shown = xterm->window();
  ASSERT_NE(shown, 0u);
  auto targets = get_all_targets();
  ASSERT_TRUE(targets.has_value()) << targets.error().text;
  ASSERT_FALSE(targets->empty());
  EXPECT_EQ(targets->front().kind, Kind::Display);
  EXPECT_EQ(targets->front().title, "screen");
  EXPECT_EQ(targets->front().size, (std::pair{1920, 1080}));
  const auto window = std::find_if(targets->begin(), targets->end(),
                                   [&](const Target& t) { return t.raw_handle == shown; });
  ASSERT_NE(window, targets->end());
  EXPECT_EQ(window->kind, Kind::Window);
  EXPECT_EQ(window->title, "Capture me");

  // Marked as a utility window, it is a tool window and no target.
  Display* display = XOpenDisplay(server->display().c_str());
  ASSERT_NE(display, nullptr);
  const Atom utility = XInternAtom(display, "_NET_WM_WINDOW_TYPE_UTILITY", False);
  XChangeProperty(display, shown, XInternAtom(display, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(&utility), 1);
  XSync(display, False);
  XCloseDisplay(display);
  auto again = get_all_targets();
  ASSERT_TRUE(again.has_value());
  EXPECT_TRUE(std::none_of(again->begin(), again->end(),
                           [&](const Target& t) { return t.raw_handle == shown; }));
}

}  // namespace
}  // namespace native_core::capture_targets
