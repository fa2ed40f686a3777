// Capture-target resolution against scripted monitors and windows.
#include "xr_stage/gpu_capture/platform/capture_target_resolution.h"

#include <memory>

#include <gtest/gtest.h>

#include "platform/fake/fake_desktop_windows.h"
#include "platform/fake/fake_monitors.h"
#include "shared/test_support/log_capture.h"
#include "shared/test_support/scoped_facility.h"

namespace xr_stage::gpu_capture::platform {
namespace {

using common_kox::data::Fps;
using common_kox::data::RenderingWindow;
using common_kox::data::Resolution;
namespace window_type = common_kox::data::rendering_window_type;
using Size = std::pair<std::uint32_t, std::uint32_t>;

constexpr std::uint64_t kHdmi = 0x1001;
constexpr std::uint64_t kDp = 0x1002;
constexpr std::uint64_t kNotepadA = 0x400001;
constexpr std::uint64_t kNotepadB = 0x400002;
constexpr std::uint64_t kHidden = 0x400003;
constexpr std::uint64_t kTerminal = kHdmi;  // a window whose handle equals a display's id

::platform::MonitorInfo monitor(std::uint64_t id, const char* name, std::int32_t x, std::uint32_t w,
                                std::uint32_t h) {
  ::platform::MonitorInfo m;
  m.id = id;
  m.device_name = name;
  m.rect = {x, 0, w, h};
  return m;
}

::platform::WindowInfo window(std::uint64_t handle, const char* title, std::int32_t w,
                              std::int32_t h, bool visible = true) {
  ::platform::WindowInfo info;
  info.handle = handle;
  info.title = title;
  info.visible = visible;
  info.rect = ::platform::WindowRect{10, 10, w, h};
  return info;
}

RenderingWindow display_record(std::uint32_t id, const char* name) {
  RenderingWindow r;
  r.id = id;
  r.name = name;
  r.window_type = window_type::Display{};
  r.properties.capture_resolution = Resolution::R1080p;
  r.properties.capture_fps = Fps::F60;
  return r;
}

RenderingWindow picked_window(std::uint32_t id, const char* name) {
  RenderingWindow r;
  r.id = id;
  r.name = name;
  r.x = 5;
  r.y = 6;
  r.width = 333;
  r.height = 222;
  r.window_type = window_type::PickedTarget{true};
  r.properties.capture_fps = Fps::F90;
  return r;
}

class CaptureTargetResolution : public ::testing::Test {
 protected:
  CaptureTargetResolution() {
    monitors_->set_monitors(
        {monitor(kHdmi, "HDMI-1", 0, 2560, 1440), monitor(kDp, "DP-1", 2560, 1366, 768)});
    windows_->add_window(window(kNotepadA, "Untitled - Notepad", 800, 600));
    windows_->add_window(window(kNotepadB, "Untitled - Notepad", 640, 480));
    windows_->add_window(window(kHidden, "Hidden", 300, 200, false));
    windows_->add_window(window(kTerminal, "Terminal", 500, 400));
  }

  std::shared_ptr<::platform::FakeMonitorFacility> monitors_ =
      std::make_shared<::platform::FakeMonitorFacility>();
  std::shared_ptr<::platform::FakeDesktopWindows> windows_ =
      std::make_shared<::platform::FakeDesktopWindows>();
  test_support::ScopedFacility<::platform::MonitorFacility> scope_{::platform::set_monitor_facility,
                                                                   monitors_};
  test_support::ScopedFacility<::platform::DesktopWindows> windows_scope_{
      ::platform::set_desktop_windows, windows_};
};

TEST_F(CaptureTargetResolution, lists_displays_then_shown_windows) {
  const auto targets = get_all_targets();
  ASSERT_EQ(targets.size(), 5u);
  EXPECT_EQ(targets[0], (CaptureTarget{CaptureTarget::Kind::Display, "HDMI-1", kHdmi,
                                       Size{2560, 1440}, std::nullopt, 0x1001}));
  EXPECT_EQ(targets[1].title, "DP-1");
  EXPECT_EQ(targets[2], (CaptureTarget{CaptureTarget::Kind::Window, "Untitled - Notepad", kNotepadA,
                                       Size{800, 600}, std::nullopt, 0x400001}));
  EXPECT_EQ(targets[3].raw_handle, kNotepadB);
  EXPECT_EQ(targets[4].title, "Terminal") << "the hidden window is left out";
}

TEST_F(CaptureTargetResolution, a_failed_listing_is_logged_and_leaves_the_rest) {
  test_support::LogCapture logs;
  monitors_->fail_listing("no RandR");
  const auto targets = get_all_targets();
  ASSERT_EQ(targets.size(), 3u);
  EXPECT_EQ(targets[0].raw_handle, kNotepadA);
  EXPECT_EQ(
      logs.count("xr_stage::gpu_capture::platform", "error|Failed to enumerate monitors: no RandR"),
      1u);
  EXPECT_FALSE(find_capture_monitor(display_record(0x1001, "HDMI-1")));
}

TEST_F(CaptureTargetResolution, finds_the_target_the_record_names_and_no_other) {
  struct Case {
    const char* what;
    RenderingWindow record;
    std::optional<std::uint64_t> handle;  // of the listed target found; none: nothing found
  };
  const Case cases[] = {
      {"a display by its id", display_record(0x1002, "DP-1"), kDp},
      {"a display whose id changed, by its device name", display_record(0x7777, "HDMI-1"), kHdmi},
      {"a display that was unplugged", display_record(0x7777, "HDMI-9"), std::nullopt},
      {"a display record never takes a window of its title",
       display_record(0x7777, "Untitled - Notepad"), std::nullopt},
      {"a display record never takes a window of its id", display_record(0x400001, "X"),
       std::nullopt},
      {"a window by its handle, not the first of its title",
       picked_window(0x400002, "Untitled - Notepad"), kNotepadB},
      {"a window whose handle equals a display's id", picked_window(0x1001, "Terminal"), kTerminal},
  };
  for (const auto& c : cases) {
    const auto found = find_capture_monitor(c.record);
    if (!c.handle) {
      EXPECT_FALSE(found) << c.what;
      continue;
    }
    ASSERT_TRUE(found) << c.what;
    EXPECT_EQ(found->raw_handle, *c.handle) << c.what;
    EXPECT_EQ(found->kind, c.record.window_type.is<window_type::PickedTarget>()
                               ? CaptureTarget::Kind::Window
                               : CaptureTarget::Kind::Display)
        << c.what;
  }
}

TEST_F(CaptureTargetResolution, a_closed_picked_window_keeps_its_own_handle_not_a_namesake) {
  for (const auto id : {std::uint32_t{0x400099}, std::uint32_t{kHidden}}) {
    const auto found = find_capture_monitor(picked_window(id, "Untitled - Notepad"));
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, (CaptureTarget{CaptureTarget::Kind::Window, "Untitled - Notepad", id,
                                     Size{333, 222}, std::pair{5, 6}, id}));
  }
}

TEST_F(CaptureTargetResolution, requests_name_the_source_and_a_lost_display_names_none) {
  const auto display = display_record(0x1001, "HDMI-1");
  const auto request = capture_request_from_window(display, find_capture_monitor(display));
  EXPECT_EQ(request.target,
            (::platform::CaptureSource{::platform::CaptureSource::Kind::Monitor, kHdmi, true}));
  EXPECT_FALSE(request.crop_rect);
  EXPECT_EQ(request.frame_rate, 60u);
  EXPECT_TRUE(request.show_cursor);
  EXPECT_FALSE(request.draw_border);
  EXPECT_EQ(request.output_resolution, Resolution::R1080p);
  EXPECT_EQ(Size(request.output_width, request.output_height), Size(1920, 1080));

  const auto picked = picked_window(0x400002, "Untitled - Notepad");
  const auto window_request = capture_request_from_window(picked, find_capture_monitor(picked));
  EXPECT_EQ(window_request.target,
            (::platform::CaptureSource{::platform::CaptureSource::Kind::Window, kNotepadB, true}));
  EXPECT_EQ(window_request.frame_rate, 90u);
  EXPECT_EQ(window_request.output_resolution, Resolution::Captured);
  EXPECT_EQ(Size(window_request.output_width, window_request.output_height), Size(640, 480));

  // An unplugged display: no target at all, so no worker falls back to the primary screen.
  test_support::LogCapture logs;
  const auto lost = display_record(0x7777, "HDMI-9");
  const auto lost_request = capture_request_from_window(lost, find_capture_monitor(lost));
  EXPECT_FALSE(lost_request.target);
  EXPECT_EQ(Size(lost_request.output_width, lost_request.output_height), Size(0, 0));
  EXPECT_EQ(logs.count("xr_stage::gpu_capture::platform",
                       "warning|No capture target for \"HDMI-9\" (id 30583): its panel captures "
                       "nothing"),
            1u);
}

TEST_F(CaptureTargetResolution, the_image_size_of_a_panel) {
  auto display = display_record(0x1001, "HDMI-1");
  EXPECT_EQ(resolve_capture_target(display), Size(1920, 1080));
  display.properties.capture_resolution = Resolution::Captured;
  EXPECT_EQ(resolve_capture_target(display), Size(2560, 1440));
  EXPECT_EQ(resolve_capture_target(display_record(0x1002, "DP-1")), Size(1366, 768));
  EXPECT_EQ(resolve_capture_target(display_record(0x7777, "HDMI-9")), std::nullopt);
  // A picked window keeps its stored size, listed or not.
  EXPECT_EQ(resolve_capture_target(picked_window(0x400002, "Untitled - Notepad")), Size(333, 222));
  EXPECT_EQ(resolve_capture_target(picked_window(0x400099, "Gone")), Size(333, 222));
}

TEST(OutputFrameSize, caps_the_width_keeps_the_aspect_and_rounds_down_to_even) {
  struct Case {
    double width, height;
    Resolution resolution;
    Size expected;
  };
  const Case cases[] = {
      {2560, 1440, Resolution::R1080p, {1920, 1080}},
      {2560, 1440, Resolution::Captured, {2560, 1440}},
      {1366, 768, Resolution::R1080p, {1366, 768}},  // never enlarged
      {1366, 768, Resolution::R720p, {1280, 718}},   // 719.6 down to even
      {3440, 1440, Resolution::R1080p, {1920, 802}},
      {1920, 1080, Resolution::R480p, {640, 360}},
      {7680, 4320, Resolution::R4320p, {7680, 4320}},
      {8000, 4000, Resolution::R2160p, {3840, 1920}},
      {1001, 601, Resolution::Captured, {1000, 600}},
      {0, 0, Resolution::R1080p, {0, 0}},
      {1920, 0, Resolution::R1080p, {1920, 0}},
      {-5, 1e12, Resolution::Captured, {0, 4294967294u}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(output_frame_size(c.width, c.height, c.resolution), c.expected)
        << c.width << " x " << c.height << " at " << static_cast<int>(c.resolution);
  }
}

TEST(OutputFrameSize, a_crop_rectangle_counts_in_whole_even_pixels) {
  CaptureRequest request;
  request.crop_rect = CaptureRect{0.5, 3.0, 1001.5, 600.9};
  request.output_resolution = Resolution::R1080p;
  EXPECT_EQ(output_frame_size(request, std::nullopt), Size(1002, 600));
}

}  // namespace
}  // namespace xr_stage::gpu_capture::platform
