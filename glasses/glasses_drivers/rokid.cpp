#include "glasses/glasses_drivers/rokid.h"

#include "glasses/glasses_drivers/driver_support.h"

namespace glasses_drivers::rokid {

RokidDriver::RokidDriver(hidapi_wrapper::HidDevice handle, RokidModel model)
    : handle_(std::move(handle)), model_(model) {}

HidFuture<DriverResult<GlassesEvent>> RokidDriver::read_event() {
  return ready_error<GlassesEvent>(driver_error::NotImplemented{});
}

HidFuture<DriverResult<std::string>> RokidDriver::serial_number() {
  return ready_error<std::string>(driver_error::NotImplemented{});
}

std::string_view RokidDriver::model_name() const {
  return glasses_drivers::model_name(model_);
}

HidFuture<DriverResult<void>> RokidDriver::apply_setting(const ar_driver_utils::GlassSetting&) {
  return ready_error<void>(driver_error::NotImplemented{});
}

HidFuture<DriverResult<ar_driver_utils::GlassSetting>> RokidDriver::read_setting(
    ar_driver_utils::GlassSettingKind) {
  return ready_error<ar_driver_utils::GlassSetting>(driver_error::NotImplemented{});
}

DriverResult<std::unique_ptr<RokidDriver>> open_rokid() {
  auto backend = hidapi_wrapper::hid_api().wait();
  if (!backend) return tl::unexpected(backend.error());
  auto record = first_rokid_record((*backend)->enumerate().wait());
  if (!record) return tl::unexpected(DriverError(driver_error::NotFound{}));

  auto opened = hidapi_wrapper::open_device(**backend, *record).wait();
  if (!opened) return tl::unexpected(DriverError::hid(opened.error()));
  const std::string product = record->product_string.value_or("Unknown");
  const RokidModel model =
      product.find("Max") != std::string::npos ? RokidModel::Max : RokidModel::Air;
  if (auto set = (*opened)->set_blocking_mode(false); !set) {
    return tl::unexpected(DriverError::hid(set.error()));
  }
  return std::make_unique<RokidDriver>(std::move(*opened), model);
}

}  // namespace glasses_drivers::rokid
