#pragma once
// Rokid glasses: one HID interface of the Rokid vendor, read without blocking.

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>

#include "glasses/glasses_drivers/glasses_device.h"
#include "glasses/glasses_drivers/hidapi_wrapper.h"
#include "glasses/glasses_drivers/model_catalogue.h"

namespace glasses_drivers::rokid {

/// The driver of opened Rokid glasses: IMU samples, key presses and the proximity sensor from
/// the glasses' input reports. Sends nothing and has no settings. `read_event` ends with
/// `PacketTimeout` after 250 ms without a report, after a run of reports that give no event, and
/// while the drivers shut down.
class RokidDriver final : public GlassesDevice {
 public:
  RokidDriver(hidapi_wrapper::HidDevice handle, RokidModel model);

  /// One sensor's last single-sensor sample.
  struct SensorSample {
    Vec3 value{};
    std::uint64_t timestamp = 0;
  };

  HidFuture<DriverResult<GlassesEvent>> read_event() override;
  HidFuture<DriverResult<std::string>> serial_number() override;
  std::string_view model_name() const override;
  HidFuture<DriverResult<void>> apply_setting(const ar_driver_utils::GlassSetting&) override;
  HidFuture<DriverResult<ar_driver_utils::GlassSetting>> read_setting(
      ar_driver_utils::GlassSettingKind) override;

  RokidModel model() const { return model_; }

  /// Turns one input report into the events it carries, appended to the queue.
  void handle_report(std::span<const std::uint8_t> report);
  DriverResult<GlassesEvent> next_event();

 private:
  void handle_keys(std::uint8_t keys);
  void handle_proximity(std::uint8_t value);
  void handle_single_sample(std::span<const std::uint8_t> report);

  hidapi_wrapper::HidDevice handle_;
  RokidModel model_;
  std::optional<SensorSample> accel_slot_;
  std::optional<SensorSample> gyro_slot_;
  std::optional<SensorSample> mag_slot_;
  std::deque<GlassesEvent> pending_events_;
  bool proximity_far_ = false;
  std::uint8_t previous_keys_ = 0;
};

/// Opens the first interface of vendor 0x04D2 (none: `NotFound`) in non-blocking mode; a product
/// text containing "Max" (case-sensitive) makes it a Rokid Max, anything else a Rokid Air.
DriverResult<std::unique_ptr<RokidDriver>> open_rokid();

}  // namespace glasses_drivers::rokid
