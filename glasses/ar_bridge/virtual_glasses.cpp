#include "glasses/ar_bridge/virtual_glasses.h"

#include <thread>

#include "glasses/glasses_drivers/driver_support.h"

namespace ar_bridge {

namespace gd = glasses_drivers;

namespace {
constexpr float kGravity = 9.80665f;  // m/s², along +z while the glasses lie level
}

VirtualGlasses::VirtualGlasses() : start_(std::chrono::steady_clock::now()) {}

float VirtualGlasses::noise() {
  // xorshift32: the same stream on every run, about ±0.005 per reading.
  seed_ ^= seed_ << 13;
  seed_ ^= seed_ >> 17;
  seed_ ^= seed_ << 5;
  return (static_cast<float>(seed_ % 2001u) - 1000.0f) * 5e-6f;
}

gd::HidFuture<gd::DriverResult<gd::GlassesEvent>> VirtualGlasses::read_event() {
  if (gd::drivers_shutting_down())
    return gd::ready_error<gd::GlassesEvent>(gd::driver_error::PacketTimeout{});
  const auto due = start_ + kPeriod * (samples_ + 1);
  std::this_thread::sleep_until(due);
  ++samples_;
  gd::glasses_event::AccGyro sample;
  sample.accelerometer = {noise() * kGravity, noise() * kGravity, kGravity + noise()};
  sample.gyroscope = {noise(), noise(), noise()};
  sample.timestamp = static_cast<std::uint64_t>(kPeriod.count()) * samples_;
  return gd::HidFuture<gd::DriverResult<gd::GlassesEvent>>::ready(gd::GlassesEvent{sample});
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
