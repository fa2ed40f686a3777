#include "hands/hand_detection/camera.h"

#include <functional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/fake/fake_cameras.h"
#include "shared/test_support/scoped_facility.h"

namespace hand_detection {
namespace {

using platform::CameraSize;
using platform::FakeCameras;
using platform::FakeCameraScript;
using test_support::ScopedFacility;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

FakeCameraScript camera(std::string name, std::string link) {
  FakeCameraScript script;
  script.info = {std::move(name), std::move(link)};
  return script;
}

std::shared_ptr<FakeCameras> cameras(std::vector<FakeCameraScript> scripts) {
  return std::make_shared<FakeCameras>(std::move(scripts));
}

TEST(CameraNames, name_classes_follow_the_keyword_tables) {
  struct Case {
    std::string_view name;
    bool integrated;
    bool external;
  };
  const Case cases[] = {
      {"Integrated USB Camera", true, false},
      {"Logitech BRIO", false, true},
      {"HD Pro Webcam by Logitech", false, false},
      {"FaceTime HD", true, false},
      {"IR Camera", true, false},
      {"USB Video Device", false, true},
      {"Elgato Facecam", false, true},
      {"XREAL Eye", false, true},
      {"Brilliant Labs Frame", false, true},
      {"HD Webcam", false, false},
      {"Windows Hello Face", true, false},
      {"UVC Camera", false, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_integrated_camera_name(c.name), c.integrated) << c.name;
    EXPECT_EQ(is_external_camera_name(c.name), c.external) << c.name;
  }
}

TEST(CameraSelector, plain_selectors_give_one_index) {
  ScopedFacility scope{platform::set_cameras_facility, cameras({})};
  struct Case {
    std::string_view selector;
    std::uint32_t index;
  };
  const Case cases[] = {{"", 0},           {"2", 2},           {"+2", 2},
                        {"-1", 0},         {"/dev/video1", 1}, {"video3", 3},
                        {"/dev/video", 0}, {"video", 0},       {"4294967295", 4294967295u},
                        {"4294967296", 0}, {"cam", 0},         {"Video3", 0},
                        {"++2", 0},        {" 2", 0}};
  for (const auto& c : cases) {
    EXPECT_THAT(camera_candidates(c.selector), ElementsAre(c.index)) << c.selector;
  }
}

TEST(CameraSelector, usb_order_puts_external_then_non_integrated_cameras_first) {
  struct Case {
    std::vector<std::string> names;
    std::vector<std::uint32_t> order;
  };
  const Case cases[] = {
      {{"Integrated Camera", "HD Webcam", "IR Camera"}, {1, 0, 2}},
      {{"Integrated Camera", "USB Video Device"}, {1, 0}},
      {{"HD Webcam", "Camera"}, {1, 0}},
      {{"Logitech C920", "HD Webcam", "Integrated Camera", "UVC Cam"}, {0, 3, 1, 2}},
  };
  for (const auto& c : cases) {
    std::vector<FakeCameraScript> scripts;
    // Links listed out of order: the index is the position among the sorted links.
    for (std::size_t i = c.names.size(); i-- > 0;) {
      scripts.push_back(camera(c.names[i], "/dev/video" + std::to_string(i)));
    }
    ScopedFacility scope{platform::set_cameras_facility, cameras(scripts)};
    EXPECT_THAT(camera_candidates("USB"), ElementsAreArray(c.order)) << c.names[0];
    EXPECT_THAT(camera_candidates("Usb"), ElementsAreArray(c.order));
  }
}

TEST(CameraSelector, usb_order_without_cameras_tries_one_to_fifteen_then_zero) {
  auto fake = cameras({});
  fake->fail_listing("no access");
  ScopedFacility scope{platform::set_cameras_facility, fake};
  EXPECT_THAT(camera_candidates("usb"),
              ElementsAre(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0));
  EXPECT_TRUE(list_cameras().empty());
}

TEST(CameraList, lists_by_link_in_byte_order) {
  ScopedFacility scope{platform::set_cameras_facility,
                       cameras({camera("B", "/dev/video10"), camera("Logitech A", "/dev/video1"),
                                camera("C", "/dev/video2")})};
  EXPECT_THAT(list_cameras(), ElementsAre(CameraEntry{"Logitech A", 0, true},
                                          CameraEntry{"B", 1, false}, CameraEntry{"C", 2, false}));
}

TEST(CameraOpen, the_mode_search_keeps_the_first_largest_frame_and_stops_at_720p_or_more) {
  const auto refuses_full_hd = [](CameraSize size) -> std::optional<CameraSize> {
    if (size.width > 1280) return std::nullopt;
    return size;
  };
  struct Case {
    std::string_view name;
    std::function<std::optional<CameraSize>(CameraSize)> deliver;
    CameraSize opened;
    std::vector<CameraSize> requests;
  };
  const Case cases[] = {
      {"delivers what is asked", {}, {1920, 1080}, {{1920, 1080}, {1920, 1080}}},
      {"gives 720p for 1080p",
       platform::delivers_only({1280, 720}),
       {1280, 720},
       {{1920, 1080}, {1920, 1080}}},
      // Equal later areas do not replace the first mode, which is set again.
      {"gives only 640x480",
       platform::delivers_only({640, 480}),
       {640, 480},
       {{1920, 1080}, {1280, 720}, {640, 480}, {1920, 1080}}},
      {"refuses 1080p", refuses_full_hd, {1280, 720}, {{1920, 1080}, {1280, 720}, {1280, 720}}},
  };
  for (const auto& c : cases) {
    auto script = camera("USB Cam", "/dev/video0");
    script.deliver = c.deliver;
    auto fake = cameras({script});
    ScopedFacility scope{platform::set_cameras_facility, fake};
    auto opened = open_camera("0");
    ASSERT_TRUE(opened) << c.name;
    EXPECT_EQ(opened->width, c.opened.width) << c.name;
    EXPECT_EQ(opened->height, c.opened.height) << c.name;
    EXPECT_EQ(opened->index, 0u);
    EXPECT_EQ(fake->resolution_requests("/dev/video0"), c.requests) << c.name;
  }
}

TEST(CameraOpen, failing_candidates_are_skipped_and_all_failing_is_reported) {
  auto refused = camera("USB A", "/dev/video0");
  refused.open_error = "busy";
  auto closed = camera("USB B", "/dev/video1");
  closed.reports_closed = true;
  auto fake = cameras({refused, closed, camera("HD Webcam", "/dev/video2")});
  ScopedFacility scope{platform::set_cameras_facility, fake};
  auto opened = open_camera("usb");
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->index, 2u);

  auto failed = open_camera("1");
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().display(), "no camera opened for device 1; try another index or `usb`");
}

TEST(CameraOpen, a_camera_without_valid_frames_opens_with_size_zero) {
  auto script = camera("USB Cam", "/dev/video0");
  script.read_error = "unplugged";
  ScopedFacility scope{platform::set_cameras_facility, cameras({script})};
  auto opened = open_camera("0");
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->width, 0u);
  EXPECT_EQ(opened->height, 0u);
  CameraFrame frame;
  auto read = read_frame(*opened, frame);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().display(), "vision: unplugged");
}

TEST(CameraRead, reads_reuse_the_frame_buffer_and_report_no_frame) {
  auto script = camera("USB Cam", "/dev/video0");
  script.deliver = platform::delivers_only({64, 48});
  auto fake = cameras({script});
  ScopedFacility scope{platform::set_cameras_facility, fake};
  auto opened = open_camera("0");
  ASSERT_TRUE(opened);
  CameraFrame frame;
  ASSERT_EQ(read_frame(*opened, frame), HandResult<bool>(true));
  EXPECT_EQ(frame.cols, 64);
  EXPECT_EQ(frame.rows, 48);
  EXPECT_EQ(frame.step, 64u * 3);
  EXPECT_EQ(frame.channels, 3);
  const auto* buffer = frame.data.data();
  ASSERT_EQ(read_frame(*opened, frame), HandResult<bool>(true));
  EXPECT_EQ(frame.data.data(), buffer);

  fake->update("/dev/video0", [](FakeCameraScript& s) { s.stalls = true; });
  EXPECT_EQ(read_frame(*opened, frame), HandResult<bool>(false));
  EXPECT_EQ(frame.cols, 64);
}

TEST(CameraRgba, converts_pixels_and_stops_at_a_short_buffer) {
  CameraFrame frame{{10, 20, 30, 40, 50, 60}, 6, 1, 2, 3};
  EXPECT_THAT(frame_to_rgba(frame), ElementsAre(30, 20, 10, 255, 60, 50, 40, 255));

  CameraFrame two_rows{{1, 2, 3, 0, 4, 5}, 4, 2, 1, 3};  // the second row is cut short
  EXPECT_THAT(frame_to_rgba(two_rows), ElementsAre(3, 2, 1, 255));
  EXPECT_TRUE(frame_to_rgba(CameraFrame{}).empty());
}

}  // namespace
}  // namespace hand_detection
