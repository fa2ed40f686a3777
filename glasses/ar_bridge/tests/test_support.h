#pragma once
// What the bridge's tests share besides the shared test support: a scripted fake pair of
// glasses.

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <spdlog/sinks/ringbuffer_sink.h>

#include "glasses/glasses_drivers/glasses_device.h"
#include "shared/common_kox/logging/logging.h"
#include "shared/test_support/log_capture.h"
#include "shared/test_support/temp_folder.h"

namespace ar_bridge::testing {

using ::test_support::LogCapture;
using ::test_support::TempFolder;

/// Glasses whose answers a test scripts: queued read results (a silent read waits `silence`,
/// then times out), settings with their values, and a log of the calls made.
class FakeGlasses final : public glasses_drivers::GlassesDevice {
 public:
  using Read = glasses_drivers::DriverResult<glasses_drivers::GlassesEvent>;
  struct Script {
    std::mutex mutex;
    std::deque<Read> reads;
    std::chrono::milliseconds silence{5};
    std::vector<std::string> calls;
    std::map<ar_driver_utils::GlassSettingKind, ar_driver_utils::GlassSetting> settings;
    std::map<ar_driver_utils::GlassSettingKind, std::int32_t> maxima;
    std::vector<ar_driver_utils::GlassSettingKind> supported;
    std::optional<glasses_drivers::DriverError> apply_error;
    glasses_drivers::DriverResult<std::string> serial = std::string("AB12");
    std::optional<float> pitch;
    std::atomic<bool> dropped{false};
    std::atomic<int> camera_polls{0};
    std::atomic<int> silent_reads{0};  // reads that found nothing queued and began to wait

    void push(Read read) {
      std::lock_guard lock(mutex);
      reads.push_back(std::move(read));
    }
    std::vector<std::string> call_log() {
      std::lock_guard lock(mutex);
      return calls;
    }
  };

  explicit FakeGlasses(std::shared_ptr<Script> script, std::string name = "Fake Glasses")
      : script_(std::move(script)), name_(std::move(name)) {}
  ~FakeGlasses() override { script_->dropped = true; }

  glasses_drivers::HidFuture<Read> read_event() override {
    std::optional<Read> next;
    {
      std::lock_guard lock(script_->mutex);
      if (!script_->reads.empty()) {
        next = std::move(script_->reads.front());
        script_->reads.pop_front();
      }
    }
    if (!next) {
      ++script_->silent_reads;
      std::this_thread::sleep_for(script_->silence);
      next = Read(tl::unexpected(
          glasses_drivers::DriverError(glasses_drivers::driver_error::PacketTimeout{})));
    }
    return glasses_drivers::HidFuture<Read>::ready(std::move(*next));
  }
  glasses_drivers::HidFuture<glasses_drivers::DriverResult<std::string>> serial_number() override {
    return glasses_drivers::HidFuture<glasses_drivers::DriverResult<std::string>>::ready(
        script_->serial);
  }
  std::string_view model_name() const override { return name_; }
  std::vector<ar_driver_utils::GlassSettingKind> supported_settings() const override {
    return script_->supported;
  }
  std::optional<std::int32_t> setting_max_value(
      ar_driver_utils::GlassSettingKind kind) const override {
    auto it = script_->maxima.find(kind);
    if (it == script_->maxima.end()) return std::nullopt;
    return it->second;
  }
  glasses_drivers::HidFuture<glasses_drivers::DriverResult<void>> apply_setting(
      const ar_driver_utils::GlassSetting& setting) override {
    std::lock_guard lock(script_->mutex);
    script_->calls.push_back("apply");
    if (script_->apply_error) return glasses_drivers::ready_error<void>(*script_->apply_error);
    script_->settings[ar_driver_utils::kind_of(setting)] = setting;
    return glasses_drivers::HidFuture<glasses_drivers::DriverResult<void>>::ready({});
  }
  glasses_drivers::HidFuture<glasses_drivers::DriverResult<ar_driver_utils::GlassSetting>>
  read_setting(ar_driver_utils::GlassSettingKind kind) override {
    std::lock_guard lock(script_->mutex);
    script_->calls.push_back("read");
    auto it = script_->settings.find(kind);
    if (it == script_->settings.end()) {
      return glasses_drivers::ready_error<ar_driver_utils::GlassSetting>(
          glasses_drivers::driver_error::NotImplemented{});
    }
    return glasses_drivers::HidFuture<
        glasses_drivers::DriverResult<ar_driver_utils::GlassSetting>>::ready(it->second);
  }
  void reset_pose(const glasses_drivers::ResetPoseValue&) override {
    std::lock_guard lock(script_->mutex);
    script_->calls.push_back("reset_pose");
  }
  std::optional<float> pitch_adjustment() const override { return script_->pitch; }
  glasses_drivers::CameraPoll poll_camera_frame() override {
    ++script_->camera_polls;
    return std::nullopt;
  }

 private:
  std::shared_ptr<Script> script_;
  std::string name_;
};

}  // namespace ar_bridge::testing
