#pragma once
// A hand detector whose answers a test scripts, and a camera facility that notes the time of
// every read, for the passthrough thread tests.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/fake/fake_cameras.h"
#include "xr_stage/stage_plugins/passthrough/frame_detector.h"

namespace xr_stage::stage_plugins::passthrough::testing {

/// A camera of the fake facility delivering 1280×720 every 5 ms.
inline platform::FakeCameraScript fake_camera(std::string name, std::string link) {
  platform::FakeCameraScript s;
  s.info = {std::move(name), std::move(link)};
  s.deliver = platform::delivers_only({1280, 720});
  s.frame_interval = std::chrono::milliseconds(5);
  return s;
}

/// What the scripted detector was asked and what it answers; shared with the detection thread.
struct DetectorScript {
  std::mutex mutex;
  std::condition_variable changed;
  std::optional<hd::HandDetectionError> build_error;
  bool build_throws = false;
  bool hold_build = false;   // the build waits until cleared
  bool hold_detect = false;  // each detection waits until cleared
  std::optional<hd::HandDetectionError> detect_error;
  std::vector<hd::TrackedHand> hands;
  std::vector<hd::DetectorConfig> built_with;
  std::vector<hd::DetectorConfig> configs;
  std::vector<hd::CameraFrame> frames;  // the first frames detected, in order
  std::size_t detections = 0;

  void set(const std::function<void(DetectorScript&)>& change) {
    {
      std::lock_guard lock(mutex);
      change(*this);
    }
    changed.notify_all();
  }
  template <class T>
  T read(const std::function<T(const DetectorScript&)>& look) {
    std::lock_guard lock(mutex);
    return look(*this);
  }
};

class ScriptedDetector final : public FrameDetector {
 public:
  explicit ScriptedDetector(std::shared_ptr<DetectorScript> script) : script_(std::move(script)) {}
  hd::HandResult<std::vector<hd::TrackedHand>> detect(const hd::CameraFrame& frame) override {
    std::unique_lock lock(script_->mutex);
    // A few whole frames are enough to look at; the rest are only counted.
    if (script_->frames.size() < 4) script_->frames.push_back(frame);
    ++script_->detections;
    script_->changed.notify_all();
    script_->changed.wait_for(lock, std::chrono::seconds(10),
                              [&] { return !script_->hold_detect; });
    if (script_->detect_error) return tl::unexpected(*script_->detect_error);
    return script_->hands;
  }
  void set_config(const hd::DetectorConfig& config) override {
    std::lock_guard lock(script_->mutex);
    script_->configs.push_back(config);
  }

 private:
  std::shared_ptr<DetectorScript> script_;
};

inline DetectorBuilder scripted_builder(std::shared_ptr<DetectorScript> script) {
  return DetectorBuilder(
      [script](const hd::DetectorConfig& config) -> hd::HandResult<std::unique_ptr<FrameDetector>> {
        std::unique_lock lock(script->mutex);
        script->built_with.push_back(config);
        script->changed.wait_for(lock, std::chrono::seconds(10),
                                 [&] { return !script->hold_build; });
        if (script->build_throws) throw std::runtime_error("weight blob truncated");
        if (script->build_error) return tl::unexpected(*script->build_error);
        return std::make_unique<ScriptedDetector>(script);
      });
}

/// The fake cameras with every device read noted, so a test sees how often a thread reads.
class CountingCameras final : public platform::CamerasFacility {
 public:
  explicit CountingCameras(std::shared_ptr<platform::FakeCameras> cameras)
      : cameras_(std::move(cameras)) {}
  platform::Result<std::vector<platform::CameraDeviceInfo>> devices() override {
    return cameras_->devices();
  }
  platform::Result<std::unique_ptr<platform::CameraDevice>> open(std::string_view link) override {
    auto device = cameras_->open(link);
    if (!device) return device;
    return std::unique_ptr<platform::CameraDevice>(
        std::make_unique<Counted>(std::move(*device), reads_));
  }
  /// The steady-clock time of every read so far.
  std::vector<std::chrono::steady_clock::time_point> reads() const {
    std::lock_guard lock(reads_->mutex);
    return reads_->at;
  }

 private:
  struct Reads {
    mutable std::mutex mutex;
    std::vector<std::chrono::steady_clock::time_point> at;
  };
  class Counted final : public platform::CameraDevice {
   public:
    Counted(std::unique_ptr<platform::CameraDevice> device, std::shared_ptr<Reads> reads)
        : device_(std::move(device)), reads_(std::move(reads)) {}
    bool is_open() const override { return device_->is_open(); }
    platform::Result<void> set_resolution(std::uint32_t w, std::uint32_t h) override {
      return device_->set_resolution(w, h);
    }
    platform::Result<bool> read(platform::CameraPixels& frame,
                                std::chrono::milliseconds timeout) override {
      {
        std::lock_guard lock(reads_->mutex);
        reads_->at.push_back(std::chrono::steady_clock::now());
      }
      return device_->read(frame, timeout);
    }

   private:
    std::unique_ptr<platform::CameraDevice> device_;
    std::shared_ptr<Reads> reads_;
  };
  std::shared_ptr<platform::FakeCameras> cameras_;
  std::shared_ptr<Reads> reads_ = std::make_shared<Reads>();
};

}  // namespace xr_stage::stage_plugins::passthrough::testing
