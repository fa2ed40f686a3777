// The cameras facility: the process's fake camera, scripted image files, and the V4L2 backend on a
// machine without capture devices.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/cameras.h"
#include "platform/fake/fake_cameras.h"
#include "platform/linux/v4l2_cameras.h"
#include "shared/test_support/png_file.h"
#include "shared/test_support/scoped_env.h"
#include "shared/test_support/scoped_facility.h"
#include "shared/test_support/temp_folder.h"

namespace platform {
namespace {

using namespace std::chrono_literals;

/// The read's answer, or none for an error.
std::optional<bool> read_value(const Result<bool>& read) {
  return read ? std::optional<bool>(*read) : std::nullopt;
}

std::vector<std::uint8_t> to_rgba(const CameraPixels& frame) {
  std::vector<std::uint8_t> rgba;
  for (std::int32_t y = 0; y < frame.rows; ++y) {
    for (std::int32_t x = 0; x < frame.cols; ++x) {
      const auto* px = frame.data.data() + std::size_t(y) * frame.step + std::size_t(x) * 3;
      rgba.insert(rgba.end(), {px[2], px[1], px[0], 255});
    }
  }
  return rgba;
}

TEST(FakeCameras, the_fake_platform_has_one_usb_camera_with_a_moving_720p_picture) {
  test_support::ScopedEnv fake("ORVELXR_PLATFORM", "fake");
  test_support::ScopedFacility scope{set_cameras_facility, std::shared_ptr<CamerasFacility>()};
  auto facility = cameras_facility();
  auto devices = facility->devices();
  ASSERT_TRUE(devices);
  ASSERT_EQ(devices->size(), 1u);
  EXPECT_EQ((*devices)[0].name, "Fake USB Camera");

  auto device = facility->open((*devices)[0].link);
  ASSERT_TRUE(device) << device.error().text;
  ASSERT_TRUE((*device)->set_resolution(1920, 1080));
  CameraPixels first;
  ASSERT_EQ(read_value((*device)->read(first, 1s)), true);
  EXPECT_EQ(first.cols, 1280);
  EXPECT_EQ(first.rows, 720);
  EXPECT_EQ(first.step, 1280u * 3);
  CameraPixels second;
  ASSERT_EQ(read_value((*device)->read(second, 1s)), true);
  EXPECT_NE(first.data, second.data);
  test_support::save_png(test_support::screenshot_path("fake_camera_frame.png"), 1280, 720,
                         to_rgba(second));
}

TEST(FakeCameras, image_files_become_the_frames_at_the_delivered_size) {
  test_support::TempFolder folder;
  // 2×1 picture: red, blue.
  const std::vector<std::uint8_t> rgba{255, 0, 0, 255, 0, 0, 255, 255};
  ASSERT_TRUE(test_support::save_png(folder / "hand.png", 2, 1, rgba));
  FakeCameraScript script;
  script.info = {"USB Cam", "/dev/video0"};
  script.initial_size = {4, 2};
  script.image_files = {(folder / "hand.png").string()};
  auto fake = std::make_shared<FakeCameras>(std::vector{script});
  auto device = fake->open("/dev/video0");
  ASSERT_TRUE(device);
  CameraPixels frame;
  ASSERT_EQ(read_value((*device)->read(frame, 1s)), true);
  ASSERT_EQ(frame.data.size(), 4u * 2 * 3);
  // Blue, green, red: the left half red, the right half blue.
  EXPECT_EQ((std::vector<std::uint8_t>(frame.data.begin(), frame.data.begin() + 12)),
            (std::vector<std::uint8_t>{0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 0, 0}));
  EXPECT_EQ(fake->frames_delivered("/dev/video0"), 1u);
  EXPECT_EQ(fake->open_devices(), 1u);
  device->reset();
  EXPECT_EQ(fake->open_devices(), 0u);
}

TEST(FakeCameras, scripted_failures_reach_the_caller) {
  FakeCameraScript script;
  script.info = {"USB Cam", "/dev/video0"};
  script.empty_reads_after_change = 1;
  script.deliver = [](CameraSize size) -> std::optional<CameraSize> {
    if (size.width > 1280) return std::nullopt;
    return size;
  };
  auto fake = std::make_shared<FakeCameras>(std::vector{script});
  EXPECT_FALSE(fake->open("/dev/video9"));
  auto device = fake->open("/dev/video0");
  ASSERT_TRUE(device);
  EXPECT_FALSE((*device)->set_resolution(1920, 1080));
  ASSERT_TRUE((*device)->set_resolution(1280, 720));
  CameraPixels frame;
  EXPECT_EQ(read_value((*device)->read(frame, 0ms)), false);
  EXPECT_EQ(read_value((*device)->read(frame, 0ms)), true);
  EXPECT_EQ(frame.cols, 1280);
  fake->update("/dev/video0", [](FakeCameraScript& s) { s.read_error = "unplugged"; });
  auto failed = (*device)->read(frame, 0ms);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().text, "unplugged");
  EXPECT_EQ(fake->open_requests(), (std::vector<std::string>{"/dev/video9", "/dev/video0"}));
}

TEST(V4l2Cameras, lists_only_capture_nodes_and_opens_only_device_nodes) {
  auto facility = v4l2::make_cameras_facility();
  auto devices = facility->devices();
  ASSERT_TRUE(devices) << devices.error().text;
  for (const auto& device : *devices) EXPECT_TRUE(device.link.starts_with("/dev/video"));
  EXPECT_FALSE(facility->open("/etc/passwd"));
  EXPECT_FALSE(facility->open("/dev/video0/../../etc/passwd"));
}

}  // namespace
}  // namespace platform
