#include "glasses/ar_bridge/virtual_glasses.h"

#include <thread>

#include "glasses/glasses_drivers/driver_support.h"

namespace ar_bridge {

namespace gd = glasses_drivers;

namespace {
constexpr float kGravity = 9.80665f;  // m/s², along +z while the glasses lie level
}

VirtualGlasses::VirtualGlasses() : start_(std::chrono::steady_clock::now()) {}

gd::glasses_event::AccGyro VirtualGlasses::sample(std::uint64_t n) {
  gd::glasses_event::AccGyro sample;
  sample.accelerometer = {0.0f, 0.0f, kGravity};
  sample.gyroscope = {0.0f, 0.0f, 0.0f};
  sample.timestamp = static_cast<std::uint64_t>(kPeriod.count()) * n;
  return sample;
}

gd::HidFuture<gd::DriverResult<gd::GlassesEvent>> VirtualGlasses::read_event() {
  if (gd::drivers_shutting_down())
    return gd::ready_error<gd::GlassesEvent>(gd::driver_error::PacketTimeout{});
  const auto due = start_ + kPeriod * (samples_ + 1);
  std::this_thread::sleep_until(due);
  ++samples_;
  return gd::HidFuture<gd::DriverResult<gd::GlassesEvent>>::ready(
      gd::GlassesEvent{sample(samples_)});
}

gd::HidFuture<gd::DriverResult<std::string>> VirtualGlasses::serial_number() {
  return gd::ready_error<std::string>(gd::driver_error::NotImplemented{});
}

gd::HidFuture<gd::DriverResult<void>> VirtualGlasses::apply_setting(
    const ar_driver_utils::GlassSetting&) {
  return gd::ready_error<void>(gd::driver_error::NotImplemented{});
}

gd::HidFuture<gd::DriverResult<ar_driver_utils::GlassSetting>> VirtualGlasses::read_setting(
    ar_driver_utils::GlassSettingKind) {
  return gd::ready_error<ar_driver_utils::GlassSetting>(gd::driver_error::NotImplemented{});
}

}  // namespace ar_bridge
