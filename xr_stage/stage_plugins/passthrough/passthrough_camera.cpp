// The camera start and stop and the two thread loops.

#include "xr_stage/stage_plugins/passthrough/passthrough_camera.h"

#include <pthread.h>

#include <chrono>
#include <cmath>
#include <exception>
#include <utility>

#include <fmt/format.h>

#include "hands/hand_detection/preprocess.h"
#include "xr_stage/stage_plugins/passthrough/frame_detector.h"
#include "xr_stage/stage_plugins/passthrough/log.h"

namespace xr_stage::stage_plugins::passthrough {
namespace {

using namespace std::chrono_literals;

// A failing or unplugged device answers at once; without a pause its thread would spin.
constexpr auto kCameraRetryPause = 20ms;
constexpr auto kNoFramePause = 2ms;
constexpr auto kPausedPause = 16ms;

// OS thread names hold 15 bytes.
void name_this_thread(const char* name) { pthread_setname_np(pthread_self(), name); }

void let_go(std::optional<std::jthread>& thread) {
  if (thread && thread->joinable()) thread->detach();
  thread.reset();
}

// Field by field, so that a NaN always counts as changed.
bool same_settings(const hd::DetectorConfig& a, const hd::DetectorConfig& b) {
  return a.detector_conf == b.detector_conf && a.min_landmark_score == b.min_landmark_score &&
         a.brightness_scale == b.brightness_scale && a.brightness_bias == b.brightness_bias &&
         a.max_detections == b.max_detections;
}

// The detector's own brightness step stays neutral: the camera thread applied it already.
hd::DetectorConfig neutral_brightness(hd::DetectorConfig config) {
  config.brightness_scale = 1.0f;
  config.brightness_bias = 0.0f;
  return config;
}

void replace_results(const Cell<HandDetections>& results, std::vector<hd::TrackedHand> hands,
                     std::uint32_t width, std::uint32_t height) {
  results->lock([&](HandDetections& r) {
    r.hands = std::move(hands);
    r.frame_width = width;
    r.frame_height = height;
    ++r.sequence;
  });
}

std::uint32_t dimension(std::int32_t v) { return v > 0 ? static_cast<std::uint32_t>(v) : 0; }

}  // namespace

PassthroughCameraHandle& PassthroughCameraHandle::operator=(
    PassthroughCameraHandle&& other) noexcept {
  if (this != &other) {
    stop_passthrough_camera(*this);
    latest_image = std::move(other.latest_image);
    stop = std::move(other.stop);
    camera_thread = std::move(other.camera_thread);
    detect_thread = std::move(other.detect_thread);
  }
  return *this;
}

PassthroughCameraHandle::~PassthroughCameraHandle() { stop_passthrough_camera(*this); }

std::string camera_selector(const std::optional<std::string>& uid,
                            std::optional<std::uint32_t> index) {
  if (uid) return *uid;
  if (index) return fmt::format("{}", *index);
  return "usb";
}

std::optional<PassthroughCameraHandle> start_passthrough_camera(
    const std::optional<std::string>& uid, std::optional<std::uint32_t> index,
    const PassthroughHandTrackingChannels& channels, bool hand_tracking,
    DetectorBuilder build_detector) {
  const auto selector = camera_selector(uid, index);
  PassthroughCameraHandle handle;
  handle.stop = make_flag(false);
  handle.open_failed = make_flag(false);
  handle.selector = selector;
  handle.latest_image = make_cell<std::optional<PassthroughRgbaFrame>>();
  auto detect_frame = make_cell<std::optional<hd::CameraFrame>>();

  if (hand_tracking) {
    channels.detector_ready->store(false);
    try {
      handle.detect_thread.emplace(run_passthrough_hand_detect_thread, detect_frame,
                                   channels.results, handle.stop, channels.enabled, channels.config,
                                   channels.detector_ready, std::move(build_detector),
                                   channels.wake);
    } catch (const std::exception&) {
      // The camera runs without detection; the ready flag stays false.
    }
  } else {
    channels.detector_ready->store(true);
  }
  try {
    handle.camera_thread.emplace(run_passthrough_camera_thread, selector, handle.latest_image,
                                 detect_frame, handle.stop, handle.open_failed, channels.enabled,
                                 channels.config, hand_tracking, channels.wake);
  } catch (const std::exception&) {
    stop_passthrough_camera(handle);  // a started detection thread then ends by itself
    return std::nullopt;
  }
  return handle;
}

std::string camera_failure_notice(const std::string& selector) {
  return fmt::format("Passthrough capture thread failed to open camera for requested device {}",
                     selector);
}

void stop_passthrough_camera(PassthroughCameraHandle& camera) {
  if (camera.stop) camera.stop->store(true);
  let_go(camera.camera_thread);
  let_go(camera.detect_thread);
}

void run_passthrough_camera_thread(std::string selector,
                                   Cell<std::optional<PassthroughRgbaFrame>> latest_image,
                                   Cell<std::optional<hd::CameraFrame>> detect_frame, Flag stop,
                                   Flag open_failed, Flag enabled, Cell<hd::DetectorConfig> config,
                                   bool hand_tracking, std::function<void()> wake) {
  name_this_thread("passthrough-cam");
  auto opened = hd::open_camera(selector);
  if (!opened) {
    log()->error("{}", camera_failure_notice(selector));
    open_failed->store(true);
    if (wake) wake();  // the failure is told in the AR space
    return;
  }
  log()->info("Passthrough camera stream opened on index {} ({}x{})", opened->index, opened->width,
              opened->height);
  hd::CameraFrame frame;
  hd::CameraFrame detection_copy;
  while (!stop->load()) {
    const auto read = hd::read_frame(*opened, frame);
    if (!read || !*read) {
      std::this_thread::sleep_for(kCameraRetryPause);
      continue;
    }
    if (!frame.valid()) continue;
    if (hand_tracking) {
      float scale = 1.0f;
      float bias = 0.0f;
      config->lock([&](const hd::DetectorConfig& c) {
        scale = c.brightness_scale;
        bias = c.brightness_bias;
      });
      hd::apply_brightness(frame, scale, bias);
    }
    PassthroughRgbaFrame picture{hd::frame_to_rgba(frame), dimension(frame.cols),
                                 dimension(frame.rows)};
    latest_image->lock(
        [&](std::optional<PassthroughRgbaFrame>& slot) { slot = std::move(picture); });
    if (wake) wake();
    if (hand_tracking && enabled->load()) {
      hd::copy_frame(detection_copy, frame);
      detect_frame->lock([&](std::optional<hd::CameraFrame>& slot) {
        slot = std::move(detection_copy);
        detection_copy = hd::CameraFrame{};
      });
    }
  }
}

void run_passthrough_hand_detect_thread(Cell<std::optional<hd::CameraFrame>> detect_frame,
                                        Cell<HandDetections> results, Flag stop, Flag enabled,
                                        Cell<hd::DetectorConfig> config, Flag detector_ready,
                                        DetectorBuilder build_detector,
                                        std::function<void()> wake) {
  name_this_thread("passthrough-han");
  hd::DetectorConfig seen;  // the fall-back values when the cell is poisoned
  config->lock([&](const hd::DetectorConfig& c) { seen = c; });
  auto detector = init_hand_detector(build_detector, neutral_brightness(seen));
  detector_ready->store(true);
  if (wake) wake();  // the loading notice goes
  if (!detector) return;
  log()->info("Passthrough hand detector ready");

  while (!stop->load()) {
    if (!enabled->load()) {
      bool cleared = false;
      results->lock([&](HandDetections& r) {
        if (r.hands.empty() && r.frame_width == 0 && r.frame_height == 0) return;
        r = {{}, 0, 0, r.sequence + 1};
        cleared = true;
      });
      if (cleared && wake) wake();
      detect_frame->lock([](std::optional<hd::CameraFrame>& slot) { slot.reset(); });
      std::this_thread::sleep_for(kPausedPause);
      continue;
    }
    config->lock([&](const hd::DetectorConfig& c) {
      if (same_settings(c, seen)) return;
      detector->set_config(neutral_brightness(c));
      seen = c;
    });
    std::optional<hd::CameraFrame> frame;
    const bool open = detect_frame->lock([&](std::optional<hd::CameraFrame>& slot) {
      frame = std::move(slot);
      slot.reset();
    });
    if (!open) break;
    if (!frame) {
      std::this_thread::sleep_for(kNoFramePause);
      continue;
    }
    if (!frame->valid()) continue;
    auto hands = detector->detect(*frame);
    if (hands) {
      replace_results(results, std::move(*hands), dimension(frame->cols), dimension(frame->rows));
      if (wake) wake();
    } else {
      log()->warn("Passthrough hand detection failed: {}", hands.error().display());
    }
  }
}

}  // namespace xr_stage::stage_plugins::passthrough
