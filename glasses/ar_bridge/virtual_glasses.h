#pragma once
// Glasses that are not there: a level, motionless pair whose IMU streams at 100 Hz, so that the
// bridge, the fusion, calibration and the renderer run without hardware. Its readings are exact:
// sensor noise, integrated by the fusion or measured into a calibration's bias, would turn the
// view of a device that stands still.

#include <chrono>
#include <cstdint>

#include "glasses/glasses_drivers/glasses_device.h"

namespace ar_bridge {

class VirtualGlasses final : public glasses_drivers::GlassesDevice {
 public:
  static constexpr std::string_view kModelName = "Virtual Device";
  static constexpr std::chrono::microseconds kPeriod{10'000};

  VirtualGlasses();

  /// The `n`th sample (from 1): level and still, stamped on the 100 Hz grid.
  static glasses_drivers::glasses_event::AccGyro sample(std::uint64_t n);
  /// The next sample on the 100 Hz grid, waiting for it; at once `PacketTimeout` while the
  /// drivers' shutdown flag is set.
  glasses_drivers::HidFuture<glasses_drivers::DriverResult<glasses_drivers::GlassesEvent>>
  read_event() override;
  /// No serial: the key is the model name.
  glasses_drivers::HidFuture<glasses_drivers::DriverResult<std::string>> serial_number() override;
  std::string_view model_name() const override { return kModelName; }
  glasses_drivers::HidFuture<glasses_drivers::DriverResult<void>> apply_setting(
      const ar_driver_utils::GlassSetting&) override;
  glasses_drivers::HidFuture<glasses_drivers::DriverResult<ar_driver_utils::GlassSetting>>
      read_setting(ar_driver_utils::GlassSettingKind) override;

 private:
  std::chrono::steady_clock::time_point start_;
  std::uint64_t samples_ = 0;
};

}  // namespace ar_bridge
