#pragma once
// RayNeo glasses: one vendor-specific HID interface that streams 64-byte reports and takes
// 4-byte command reports (0x00, 0x66, command, 0x00).

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>

#include "glasses/glasses_drivers/driver_support.h"
#include "glasses/glasses_drivers/glasses_device.h"
#include "glasses/glasses_drivers/hidapi_wrapper.h"

namespace glasses_drivers::rayneo {

/// The driver of opened RayNeo glasses, with the IMU stream started: IMU samples, proximity,
/// keys, the serial number from the device information, and 2D / side-by-side 3D. A report that
/// arrives as a command's reply is handled like any other, so none is lost. `read_event` ends
/// with `PacketTimeout` after 250 ms without a report, after a run of reports that give no
/// event, and while the drivers shut down. Destroying it stops the IMU stream.
class RayNeoDriver final : public GlassesDevice {
 public:
  RayNeoDriver(hidapi_wrapper::HidDevice handle, RayneoModel model,
               std::optional<RayneoInfoReport> device_info);
  ~RayNeoDriver() override;

  HidFuture<DriverResult<GlassesEvent>> read_event() override;
  HidFuture<DriverResult<std::string>> serial_number() override;
  std::string_view model_name() const override;
  /// DisplayMode.
  std::vector<ar_driver_utils::GlassSettingKind> supported_settings() const override;
  HidFuture<DriverResult<void>> apply_setting(const ar_driver_utils::GlassSetting&) override;
  HidFuture<DriverResult<ar_driver_utils::GlassSetting>> read_setting(
      ar_driver_utils::GlassSettingKind) override;
  std::optional<float> pitch_adjustment() const override;

  RayneoModel model() const { return model_; }
  const std::optional<RayneoInfoReport>& device_info() const { return device_info_; }

  DriverResult<GlassesEvent> next_event();
  /// Handles one 64-byte report: an IMU sample is returned, anything else stored or queued.
  std::optional<GlassesEvent> handle_report(std::span<const std::uint8_t> report);
  std::string serial() const;

 private:
  DriverResult<void> exchange(std::uint8_t command);

  hidapi_wrapper::HidDevice handle_;
  RayneoModel model_;
  std::optional<RayneoInfoReport> device_info_;
  std::deque<GlassesEvent> pending_events_;
  std::shared_ptr<hidapi_wrapper::HidBackend> backend_;  // its clock stamps the samples
};

/// Chooses a candidate interface (usage page 0xFF00 with usage 1, else usage 2, else interface
/// 0 or 5, else the first), opens it blocking, asks for the device information (up to 9 reads of
/// 250 ms), takes the model from it, and starts the IMU stream.
DriverResult<std::unique_ptr<RayNeoDriver>> open_rayneo();

}  // namespace glasses_drivers::rayneo
