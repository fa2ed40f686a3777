#pragma once
// Rokid glasses: one HID interface of the Rokid vendor, read without blocking.

#include <memory>

#include "glasses/glasses_drivers/glasses_device.h"
#include "glasses/glasses_drivers/hidapi_wrapper.h"
#include "glasses/glasses_drivers/model_catalogue.h"

namespace glasses_drivers::rokid {

/// The driver of opened Rokid glasses. Its report handling is the Rokid protocol module's; until
/// then events and settings answer `NotImplemented`.
class RokidDriver final : public GlassesDevice {
 public:
  RokidDriver(hidapi_wrapper::HidDevice handle, RokidModel model);

  HidFuture<DriverResult<GlassesEvent>> read_event() override;
  HidFuture<DriverResult<std::string>> serial_number() override;
  std::string_view model_name() const override;
  HidFuture<DriverResult<void>> apply_setting(const ar_driver_utils::GlassSetting&) override;
  HidFuture<DriverResult<ar_driver_utils::GlassSetting>> read_setting(
      ar_driver_utils::GlassSettingKind) override;

  RokidModel model() const { return model_; }

 private:
  hidapi_wrapper::HidDevice handle_;
  RokidModel model_;
};

/// Opens the first interface of vendor 0x04D2 (none: `NotFound`) in non-blocking mode; a product
/// text containing "Max" (case-sensitive) makes it a Rokid Max, anything else a Rokid Air.
DriverResult<std::unique_ptr<RokidDriver>> open_rokid();

}  // namespace glasses_drivers::rokid
