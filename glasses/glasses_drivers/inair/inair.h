#pragma once
// INAIR glasses: one HID interface each. The INAIR Pro reports an orientation quaternion it
// computes itself; the INAIR 2 Pro reports raw accelerometer and gyroscope samples.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "glasses/glasses_drivers/glasses_device.h"
#include "glasses/glasses_drivers/hidapi_wrapper.h"
#include "glasses/glasses_drivers/model_catalogue.h"

namespace glasses_drivers::inair {

inline constexpr float kGyroScale70 = 0.0012217305f;  // rad/s per count at 70 mdps
inline constexpr float kGyroScale61 = 0.0010646509f;  // rad/s per count at 61 mdps

/// The 57-byte command report of an INAIR 2 Pro.
std::array<std::uint8_t, 57> command_report(std::uint8_t command, std::uint8_t parameter);

/// The opened glasses. `read_event` reads at most 64 reports per call.
class InAirDriver final : public GlassesDevice {
 public:
  /// `gyro_scale` matters for the INAIR 2 Pro only.
  InAirDriver(hidapi_wrapper::HidDevice device, InairModel model, std::optional<std::string> serial,
              float gyro_scale);
  ~InAirDriver() override;

  HidFuture<DriverResult<GlassesEvent>> read_event() override;
  HidFuture<DriverResult<std::string>> serial_number() override;
  std::string_view model_name() const override;
  HidFuture<DriverResult<void>> apply_setting(const ar_driver_utils::GlassSetting&) override;
  HidFuture<DriverResult<ar_driver_utils::GlassSetting>> read_setting(
      ar_driver_utils::GlassSettingKind) override;
  void reset_pose(const ResetPoseValue&) override;

  DriverResult<GlassesEvent> next_event();
  /// One report (prefix already removed): the event it gives, if any.
  std::optional<GlassesEvent> process(std::span<const std::uint8_t> report);
  float gyro_scale() const { return gyro_scale_; }

 private:
  std::optional<GlassesEvent> process_raw(std::span<const std::uint8_t> report);
  std::optional<GlassesEvent> process_quaternion(std::span<const std::uint8_t> report);

  hidapi_wrapper::HidDevice device_;
  InairModel model_;
  std::optional<std::string> serial_;
  // Raw form.
  std::uint64_t timestamp_us_ = 0;
  float gyro_scale_;
  // Both forms.
  std::optional<std::uint8_t> last_counter_;
  // Quaternion form.
  std::optional<std::uint32_t> last_tick_;
  std::optional<glasses_event::Quat> previous_;
};

/// Opens the first INAIR IMU interface that can be opened and started.
DriverResult<std::unique_ptr<InAirDriver>> open_inair_driver();

}  // namespace glasses_drivers::inair
