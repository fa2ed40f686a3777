#include "xr_stage/stage_plugins/passthrough/passthrough_camera.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/fake/fake_cameras.h"
#include "shared/test_support/eventually.h"
#include "shared/test_support/log_capture.h"
#include "shared/test_support/scoped_facility.h"
#include "xr_stage/stage_plugins/passthrough/tests/scripted_detector.h"

namespace xr_stage::stage_plugins::passthrough {
namespace {

using namespace std::chrono_literals;
using testing::DetectorScript;

constexpr const char* kPassthrough = "xr_stage::stage_plugins::passthrough";
constexpr const char* kHandTracking = "xr_stage::stage_plugins::passthrough_hand_tracking";

struct SelectorCase {
  std::optional<std::string> uid;
  std::optional<std::uint32_t> index;
  std::string selector;
};

TEST(PassthroughCamera, chooses_the_selector_from_uid_then_index_then_usb) {
  for (const auto& c :
       {SelectorCase{std::nullopt, std::nullopt, "usb"}, SelectorCase{std::nullopt, 3, "3"},
        SelectorCase{"cam-7", 3, "cam-7"}, SelectorCase{"", std::nullopt, ""}}) {
    EXPECT_EQ(camera_selector(c.uid, c.index), c.selector);
  }
}

class PassthroughThreads : public ::testing::Test {
 protected:
  ~PassthroughThreads() override {
    for (auto& h : handles) stop_passthrough_camera(h);
    EXPECT_TRUE(all_threads_ended());
  }

  PassthroughCameraHandle& start(bool hand_tracking, std::optional<std::string> uid = {}) {
    auto handle = start_passthrough_camera(uid, std::nullopt, channels, hand_tracking, builder);
    EXPECT_TRUE(handle.has_value());
    handles.push_back(std::move(*handle));
    return handles.back();
  }

  // Every thread has let go of its cells (a stopped detection thread first ends its frame).
  bool all_threads_ended() {
    return test_support::eventually(
        [&] {
          return channels.results.use_count() == 1 && channels.config.use_count() == 1 &&
                 std::all_of(handles.begin(), handles.end(),
                             [](const auto& h) { return h.latest_image.use_count() == 1; });
        },
        30s);
  }

  std::optional<PassthroughRgbaFrame> next_picture(PassthroughCameraHandle& h) {
    std::optional<PassthroughRgbaFrame> picture;
    test_support::eventually([&] {
      h.latest_image->lock([&](auto& slot) { picture = std::exchange(slot, std::nullopt); });
      return picture.has_value();
    });
    return picture;
  }

  HandDetections results() {
    HandDetections copy;
    channels.results->lock([&](const HandDetections& r) { copy = r; });
    return copy;
  }

  std::size_t detected_frames() {
    return script->read<std::size_t>([](const DetectorScript& s) { return s.detections; });
  }

  std::shared_ptr<platform::FakeCameras> fake = std::make_shared<platform::FakeCameras>(
      std::vector{testing::fake_camera("Fake USB Camera", "/dev/video0"),
                  testing::fake_camera("Other Camera", "/dev/video1")});
  std::shared_ptr<testing::CountingCameras> cameras =
      std::make_shared<testing::CountingCameras>(fake);
  test_support::ScopedFacility<platform::CamerasFacility> cameras_scope{
      platform::set_cameras_facility, cameras};
  std::shared_ptr<DetectorScript> script = std::make_shared<DetectorScript>();
  DetectorBuilder builder = testing::scripted_builder(script);
  PassthroughHandTrackingChannels channels;
  std::vector<PassthroughCameraHandle> handles;
};

TEST_F(PassthroughThreads, without_hand_tracking_only_pictures_flow) {
  test_support::LogCapture logs;
  channels.config->lock([](hd::DetectorConfig& c) { c.brightness_scale = 0.0f; });
  auto& h = start(false);
  EXPECT_TRUE(channels.detector_ready->load());
  EXPECT_FALSE(h.detect_thread.has_value());
  const auto picture = next_picture(h);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->width, 1280u);
  EXPECT_EQ(picture->height, 720u);
  ASSERT_EQ(picture->rgba.size(), 1280u * 720u * 4u);
  EXPECT_EQ(picture->rgba[3], 255);
  // The brightness setting only applies to what hand tracking sees.
  EXPECT_TRUE(std::any_of(picture->rgba.begin(), picture->rgba.begin() + 4096,
                          [](std::uint8_t v) { return v != 0 && v != 255; }));
  EXPECT_EQ(detected_frames(), 0u);
  EXPECT_TRUE(
      logs.has(kPassthrough, "info|Passthrough camera stream opened on index 0 (1280x720)"));
}

TEST_F(PassthroughThreads, detections_reach_the_results_with_the_frame_size) {
  test_support::LogCapture logs;
  hd::TrackedHand hand;
  hand.landmarks.push_back({0, 10, 20, 0, 0.9});
  script->set([&](DetectorScript& s) { s.hands = {hand}; });
  channels.config->lock([](hd::DetectorConfig& c) {
    c.detector_conf = 0.5;
    c.brightness_scale = 0.0f;  // every picture black
  });
  auto& h = start(true);
  ASSERT_TRUE(test_support::eventually([&] { return results().sequence >= 2; }));
  const auto r = results();
  EXPECT_EQ(r.hands, std::vector{hand});
  EXPECT_EQ(r.frame_width, 1280u);
  EXPECT_EQ(r.frame_height, 720u);
  EXPECT_TRUE(channels.detector_ready->load());
  EXPECT_TRUE(logs.has(kPassthrough, "info|Passthrough hand detector ready"));
  // Built once with the settings, but the brightness left to the camera thread.
  const auto built = script->read<std::vector<hd::DetectorConfig>>(
      [](const DetectorScript& s) { return s.built_with; });
  ASSERT_EQ(built.size(), 1u);
  EXPECT_EQ(built[0], (hd::DetectorConfig{0.5, 2, 0.65, 1.0f, 0.0f}));
  const auto picture = next_picture(h);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->rgba[0], 0);
  EXPECT_EQ(picture->rgba[3], 255);
  const auto first =
      script->read<hd::CameraFrame>([](const DetectorScript& s) { return s.frames.front(); });
  EXPECT_TRUE(std::all_of(first.data.begin(), first.data.end(), [](auto v) { return v == 0; }));
}

TEST_F(PassthroughThreads, disabling_empties_the_results_and_enabling_resumes) {
  hd::TrackedHand hand;
  script->set([&](DetectorScript& s) { s.hands = {hand}; });
  auto& h = start(true);
  ASSERT_TRUE(test_support::eventually([&] { return !results().hands.empty(); }));
  channels.enabled->store(false);
  ASSERT_TRUE(test_support::eventually([&] { return results().hands.empty(); }));
  EXPECT_EQ(results().frame_width, 0u);
  const auto seen = detected_frames();
  EXPECT_TRUE(next_picture(h));  // the background goes on
  EXPECT_TRUE(next_picture(h));
  EXPECT_LE(detected_frames(), seen + 1);  // at most the detection under way when disabled
  channels.enabled->store(true);
  EXPECT_TRUE(test_support::eventually([&] { return !results().hands.empty(); }));
}

TEST_F(PassthroughThreads, changed_settings_retune_the_detector_without_a_rebuild) {
  start(true);
  ASSERT_TRUE(test_support::eventually([&] { return detected_frames() > 0; }));
  channels.config->lock([](hd::DetectorConfig& c) {
    c.max_detections = 1;
    c.brightness_bias = 4.0f;
  });
  ASSERT_TRUE(test_support::eventually([&] {
    return script->read<bool>([](const DetectorScript& s) { return !s.configs.empty(); });
  }));
  const auto configs = script->read<std::vector<hd::DetectorConfig>>(
      [](const DetectorScript& s) { return s.configs; });
  EXPECT_EQ(configs.front(), (hd::DetectorConfig{0.65, 1, 0.65, 1.0f, 0.0f}));
  EXPECT_EQ(script->read<std::size_t>([](const DetectorScript& s) { return s.built_with.size(); }),
            1u);
}

TEST_F(PassthroughThreads, a_failed_detection_keeps_the_previous_hands) {
  test_support::LogCapture logs;
  hd::TrackedHand hand;
  script->set([&](DetectorScript& s) { s.hands = {hand}; });
  start(true);
  ASSERT_TRUE(test_support::eventually([&] { return !results().hands.empty(); }));
  script->set([](DetectorScript& s) {
    s.detect_error = hd::HandDetectionError{hd::HandDetectionErrorKind::Message, "bad frame"};
  });
  const auto seen = detected_frames();
  ASSERT_TRUE(test_support::eventually([&] { return detected_frames() > seen + 2; }));
  EXPECT_EQ(results().hands.size(), 1u);
  EXPECT_GE(logs.count(kPassthrough, "warning|Passthrough hand detection failed: bad frame"), 1u);
}

TEST_F(PassthroughThreads, the_newest_frame_wins_while_a_detection_runs) {
  script->set([](DetectorScript& s) { s.hold_detect = true; });
  start(true);
  ASSERT_TRUE(test_support::eventually([&] { return detected_frames() == 1; }));
  const auto delivered = fake->frames_delivered("/dev/video0");
  ASSERT_TRUE(test_support::eventually(
      [&] { return fake->frames_delivered("/dev/video0") >= delivered + 4; }));
  script->set([](DetectorScript& s) { s.hold_detect = false; });
  ASSERT_TRUE(test_support::eventually([&] { return detected_frames() >= 2; }));
  const auto frames =
      script->read<std::vector<hd::CameraFrame>>([](const DetectorScript& s) { return s.frames; });
  // The fake pattern's first byte counts the frames: the ones in between were dropped unseen.
  const int skipped = (frames[1].data[0] - frames[0].data[0] + 256) % 256;
  EXPECT_GE(skipped, 3);
}

struct BuildFailure {
  std::string name;
  std::function<void(DetectorScript&)> script;
  std::string message;
};

class DetectorBuildFailures : public PassthroughThreads,
                              public ::testing::WithParamInterface<BuildFailure> {};

TEST_P(DetectorBuildFailures, end_only_the_detection_thread_and_end_the_loading) {
  test_support::LogCapture logs;
  script->set(GetParam().script);
  auto& h = start(true);
  ASSERT_TRUE(test_support::eventually([&] { return channels.detector_ready->load(); }));
  EXPECT_TRUE(logs.has(kHandTracking, "error|Passthrough hand tracking: failed to init detector: " +
                                          GetParam().message));
  EXPECT_TRUE(test_support::eventually([&] { return channels.results.use_count() == 1; }));
  EXPECT_EQ(results().sequence, 0u);
  EXPECT_TRUE(next_picture(h));  // the camera runs on
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DetectorBuildFailures,
    ::testing::Values(
        BuildFailure{"error",
                     [](DetectorScript& s) {
                       s.build_error = {hd::HandDetectionErrorKind::Message, "no weights"};
                     },
                     "no weights"},
        BuildFailure{"throw", [](DetectorScript& s) { s.build_throws = true; },
                     "embedded weights failed to load: weight blob truncated"}),
    [](const auto& info) { return info.param.name; });

TEST_F(PassthroughThreads, a_camera_that_does_not_open_leaves_detection_waiting) {
  test_support::LogCapture logs;
  fake->update("/dev/video0", [](auto& s) { s.open_error = "busy"; });
  fake->update("/dev/video1", [](auto& s) { s.open_error = "busy"; });
  auto& h = start(true);
  ASSERT_TRUE(test_support::eventually([&] { return h.latest_image.use_count() == 1; }));
  EXPECT_TRUE(logs.has(kPassthrough,
                       "error|Passthrough capture thread failed to open camera for requested "
                       "device usb"));
  EXPECT_TRUE(test_support::eventually([&] { return channels.detector_ready->load(); }));
  EXPECT_GT(channels.results.use_count(), 1);  // still waiting for frames
}

TEST_F(PassthroughThreads, a_failing_camera_is_read_again_only_after_a_pause) {
  fake->update("/dev/video0", [](auto& s) { s.read_error = "unplugged"; });
  start(false);
  ASSERT_TRUE(test_support::eventually([&] { return cameras->reads().size() >= 12; }));
  const auto reads = cameras->reads();
  // The last reads are the streaming loop's, each after a failed one.
  for (std::size_t i = reads.size() - 5; i < reads.size(); ++i) {
    EXPECT_GE(reads[i] - reads[i - 1], 15ms);
  }
}

TEST_F(PassthroughThreads, stop_during_the_build_still_ends_the_loading) {
  test_support::LogCapture logs;
  script->set([](DetectorScript& s) { s.hold_build = true; });
  auto& h = start(true);
  ASSERT_TRUE(test_support::eventually([&] {
    return script->read<bool>([](const DetectorScript& s) { return !s.built_with.empty(); });
  }));
  stop_passthrough_camera(h);
  stop_passthrough_camera(h);  // a second stop only sets the flag again
  EXPECT_FALSE(h.camera_thread.has_value());
  EXPECT_FALSE(h.detect_thread.has_value());
  script->set([](DetectorScript& s) { s.hold_build = false; });
  EXPECT_TRUE(test_support::eventually([&] { return channels.detector_ready->load(); }));
  EXPECT_TRUE(all_threads_ended());
  EXPECT_TRUE(logs.has(kPassthrough, "info|Passthrough hand detector ready"));
  EXPECT_EQ(detected_frames(), 0u);
}

TEST_F(PassthroughThreads, a_new_camera_runs_on_after_the_old_one_stops) {
  auto first = start_passthrough_camera(std::nullopt, std::nullopt, channels, true, builder);
  ASSERT_TRUE(first);
  ASSERT_TRUE(test_support::eventually([&] { return channels.detector_ready->load(); }));
  script->set([](DetectorScript& s) { s.hold_build = true; });
  auto& second = start(true, "1");
  EXPECT_FALSE(channels.detector_ready->load());  // until the new detector is built
  first.reset();                                  // dropping the handle stops it
  script->set([](DetectorScript& s) { s.hold_build = false; });
  EXPECT_TRUE(test_support::eventually([&] { return channels.detector_ready->load(); }));
  EXPECT_TRUE(next_picture(second));
  EXPECT_TRUE(test_support::eventually([&] { return fake->open_devices() == 1; }));
  const auto opened = fake->open_requests();
  EXPECT_EQ(opened.back(), "/dev/video1");
}

TEST_F(PassthroughThreads, a_poisoned_settings_cell_falls_back_to_the_defaults) {
  channels.config->lock([](hd::DetectorConfig& c) { c.brightness_scale = 0.0f; });
  channels.config->poison();
  auto& h = start(true);
  const auto picture = next_picture(h);
  ASSERT_TRUE(picture);
  EXPECT_TRUE(std::any_of(picture->rgba.begin(), picture->rgba.begin() + 4096,
                          [](std::uint8_t v) { return v != 0 && v != 255; }));
  ASSERT_TRUE(test_support::eventually([&] { return channels.detector_ready->load(); }));
  EXPECT_EQ(script->read<hd::DetectorConfig>(
                [](const DetectorScript& s) { return s.built_with.front(); }),
            hd::DetectorConfig{});
}

TEST_F(PassthroughThreads, the_built_in_detector_runs_on_the_camera_frames) {
  test_support::LogCapture logs;
  // One thread: a pool's every operator waits for all its threads, which a loaded machine
  // schedules late.
  builder = built_in_detector_builder(1);
  start(true);
  ASSERT_TRUE(test_support::eventually([&] { return channels.detector_ready->load(); }, 60s));
  // The thread logs just after it raises the flag.
  EXPECT_TRUE(test_support::eventually(
      [&] { return logs.has(kPassthrough, "info|Passthrough hand detector ready"); }));
  ASSERT_TRUE(test_support::eventually([&] { return results().sequence >= 3; }, 60s));
  EXPECT_EQ(results().frame_width, 1280u);
  EXPECT_EQ(results().frame_height, 720u);
  for (const auto& line : logs.of(kPassthrough)) {
    EXPECT_EQ(line.find("warning|Passthrough hand detection failed"), std::string::npos) << line;
  }
}

}  // namespace
}  // namespace xr_stage::stage_plugins::passthrough
