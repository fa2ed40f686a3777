#include "glasses/glasses_drivers/rokid/rokid.h"

#include <array>
#include <cstring>

#include "glasses/glasses_drivers/driver_support.h"

namespace glasses_drivers::rokid {
namespace {

constexpr std::size_t kReportSize = 64;
constexpr int kReadTimeoutMs = 250;
// Reports that carry no event (unknown types, unpaired samples) before the bridge gets a turn.
constexpr int kMaxQuietReports = 64;

float f32(std::span<const std::uint8_t> b, std::size_t at) {
  std::uint32_t bits = 0;
  for (int i = 3; i >= 0; --i) bits = (bits << 8) | b[at + i];
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

std::uint64_t u64(std::span<const std::uint8_t> b, std::size_t at) {
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | b[at + i];
  return v;
}

Vec3 vec(std::span<const std::uint8_t> b, std::size_t at) {
  return {f32(b, at), f32(b, at + 4), f32(b, at + 8)};
}

// The glasses' x is negated and y and z are exchanged.
Vec3 to_body(const Vec3& v) { return {-v[0], v[2], v[1]}; }

}  // namespace

RokidDriver::RokidDriver(hidapi_wrapper::HidDevice handle, RokidModel model)
    : handle_(std::move(handle)), model_(model) {}

HidFuture<DriverResult<GlassesEvent>> RokidDriver::read_event() {
  return deferred([this] { return next_event(); });
}

DriverResult<GlassesEvent> RokidDriver::next_event() {
  std::array<std::uint8_t, kReportSize> buffer{};
  for (int i = 0; i <= kMaxQuietReports; ++i) {
    if (!pending_events_.empty()) {
      GlassesEvent event = std::move(pending_events_.front());
      pending_events_.pop_front();
      return event;
    }
    if (i == kMaxQuietReports || drivers_shutting_down()) break;
    buffer.fill(0);
    auto got = read_in_slices(*handle_, buffer, kReadTimeoutMs);
    if (!got) return tl::unexpected(DriverError::hid(got.error()));
    if (*got == 0) break;
    handle_report(buffer);
  }
  return tl::unexpected(DriverError(driver_error::PacketTimeout{}));
}

void RokidDriver::handle_report(std::span<const std::uint8_t> report) {
  if (report.size() < kReportSize) return;
  switch (report[0]) {
    case 0x11: {
      glasses_event::AccGyro sample;
      sample.timestamp = u64(report, 1) / 1000;
      sample.accelerometer = to_body(vec(report, 9));
      sample.gyroscope = to_body(vec(report, 21));
      sample.magnetometer = vec(report, 33);
      pending_events_.emplace_back(sample);
      handle_keys(report[45]);
      handle_proximity(report[46]);
      break;
    }
    case 0x04:
      handle_single_sample(report);
      break;
    case 0x02:
      handle_keys(report[47]);
      handle_proximity(report[51]);
      break;
    default:
      break;
  }
}

void RokidDriver::handle_single_sample(std::span<const std::uint8_t> report) {
  const SensorSample sample{vec(report, 21), u64(report, 9)};
  switch (report[1]) {
    case 1:
      accel_slot_ = sample;
      break;
    case 2:
      gyro_slot_ = sample;
      break;
    case 3:
      mag_slot_ = sample;
      break;
    default:
      return;
  }
  if (!accel_slot_ || !gyro_slot_ || accel_slot_->timestamp != gyro_slot_->timestamp) return;
  glasses_event::AccGyro combined;
  combined.timestamp = accel_slot_->timestamp;
  combined.accelerometer = to_body(accel_slot_->value);
  combined.gyroscope = to_body(gyro_slot_->value);
  if (mag_slot_ && mag_slot_->timestamp == combined.timestamp)
    combined.magnetometer = mag_slot_->value;
  accel_slot_.reset();
  gyro_slot_.reset();
  mag_slot_.reset();
  pending_events_.emplace_back(combined);
}

void RokidDriver::handle_keys(std::uint8_t keys) {
  const std::uint8_t pressed = keys & ~previous_keys_;
  for (std::uint8_t bit = 0; bit < 8; ++bit) {
    if (pressed & (1u << bit)) pending_events_.emplace_back(glasses_event::KeyPress{bit});
  }
  previous_keys_ = keys;
}

void RokidDriver::handle_proximity(std::uint8_t value) {
  const bool far = value != 0;
  if (far == proximity_far_) return;
  proximity_far_ = far;
  if (far) {
    pending_events_.emplace_back(glasses_event::ProximityFar{});
  } else {
    pending_events_.emplace_back(glasses_event::ProximityNear{});
  }
}

HidFuture<DriverResult<std::string>> RokidDriver::serial_number() {
  return HidFuture<DriverResult<std::string>>::ready(std::string("Rokid"));
}

std::string_view RokidDriver::model_name() const { return glasses_drivers::model_name(model_); }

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
