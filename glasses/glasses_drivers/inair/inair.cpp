#include "glasses/glasses_drivers/inair/inair.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "glasses/glasses_drivers/driver_openings.h"
#include "glasses/glasses_drivers/driver_support.h"
#include "shared/ar_driver_utils/usb_ids.h"
#include "shared/common_kox/logging/logging.h"

namespace glasses_drivers::inair {
namespace {

constexpr std::string_view kLog = "glasses_drivers::inair";
constexpr std::size_t kReportSize = 64;
constexpr int kMaxReports = 64;
constexpr int kReadTimeoutMs = 250;
constexpr int kFirmwareReads = 4;
constexpr int kFirmwareTimeoutMs = 150;
constexpr float kAccelScale = 0.0005978f;
constexpr std::uint64_t kCounterStepUs = 2000;

auto log() { return common_kox::logging::logger(kLog); }

// The report without a report-number prefix; none for a length that is not a report.
std::optional<std::span<const std::uint8_t>> report_of(std::span<const std::uint8_t> read) {
  if (read.size() == kReportSize) return read;
  if (read.size() == kReportSize + 1 && read[0] == 0x00) return read.subspan(1);
  return std::nullopt;
}

float f32(std::span<const std::uint8_t> b, std::size_t at) {
  std::uint32_t bits =
      b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
  float v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

float s16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<float>(static_cast<std::int16_t>(b[at] | (b[at + 1] << 8)));
}

std::int32_t expected_interface(InairModel model) { return model == InairModel::InairPro ? 2 : 3; }

bool is_firmware_reply(std::span<const std::uint8_t> r) {
  return r[0] == 0x40 && r[1] == 0x00 && r[8] == 0x08 && r[9] == 0x00 && r[10] == 0x01 &&
         r[11] == 0x00;
}

float query_gyro_scale(hidapi_wrapper::HidDeviceHandle& device) {
  if (auto w = device.write(command_report(0x08, 0x00)).wait(); !w) {
    log()->debug("Inair Gen2: FW query failed ({}), defaulting to 70 mdps/LSB",
                 w.error().display());
    return kGyroScale70;
  }
  std::array<std::uint8_t, 128> buffer{};
  for (int i = 0; i < kFirmwareReads; ++i) {
    buffer.fill(0);
    auto got = device.read_timeout(buffer, kFirmwareTimeoutMs).wait();
    if (!got || *got == 0) break;
    auto report = report_of(std::span(buffer).first(*got));
    if (report && is_firmware_reply(*report)) {
      return (*report)[51] == 0x70 ? kGyroScale70 : kGyroScale61;
    }
  }
  return kGyroScale70;
}

}  // namespace

std::array<std::uint8_t, 57> command_report(std::uint8_t command, std::uint8_t parameter) {
  std::array<std::uint8_t, 57> r{};
  r[1] = 0x40;
  r[9] = command;
  r[11] = 0x01;
  r[13] = parameter;
  return r;
}

InAirDriver::InAirDriver(hidapi_wrapper::HidDevice device, InairModel model,
                         std::optional<std::string> serial, float gyro_scale)
    : device_(std::move(device)),
      model_(model),
      serial_(std::move(serial)),
      gyro_scale_(gyro_scale) {}

InAirDriver::~InAirDriver() {
  if (device_ && model_ == InairModel::Inair2Pro) {
    (void)device_->write(command_report(0x0C, 0x00)).wait();
  }
}

HidFuture<DriverResult<GlassesEvent>> InAirDriver::read_event() {
  return deferred([this] { return next_event(); });
}

DriverResult<GlassesEvent> InAirDriver::next_event() {
  std::array<std::uint8_t, 128> buffer{};
  for (int i = 0; i < kMaxReports; ++i) {
    if (drivers_shutting_down()) break;
    buffer.fill(0);
    auto got = read_in_slices(*device_, buffer, kReadTimeoutMs);
    if (!got) return tl::unexpected(DriverError::hid(got.error()));
    if (*got == 0) break;
    auto report = report_of(std::span(buffer).first(*got));
    if (!report || (*report)[0] != 0x20 || (*report)[1] != 0x00) continue;
    if (auto event = process(*report)) return std::move(*event);
  }
  return tl::unexpected(DriverError(driver_error::PacketTimeout{}));
}

std::optional<GlassesEvent> InAirDriver::process(std::span<const std::uint8_t> report) {
  return model_ == InairModel::InairPro ? process_quaternion(report) : process_raw(report);
}

std::optional<GlassesEvent> InAirDriver::process_raw(std::span<const std::uint8_t> r) {
  const std::uint8_t counter = r[9];
  if (last_counter_ && *last_counter_ == counter) return std::nullopt;
  const std::uint64_t steps =
      last_counter_ ? static_cast<std::uint8_t>(counter - *last_counter_) : 1u;
  last_counter_ = counter;
  const std::uint64_t step = kCounterStepUs * steps;
  const auto max = std::numeric_limits<std::uint64_t>::max();
  timestamp_us_ = timestamp_us_ > max - step ? max : timestamp_us_ + step;

  // The glasses' y axes point the other way; that one negation gives the driver's frame.
  const float ay = s16(r, 28), ax = s16(r, 30), az = s16(r, 32);
  const float gy = s16(r, 34), gx = s16(r, 36), gz = s16(r, 38);
  const float g = gyro_scale_;
  glasses_event::AccGyro sample;
  sample.accelerometer = {kAccelScale * ax, -kAccelScale * ay, kAccelScale * az};
  sample.gyroscope = {g * gx, -g * gy, g * gz};
  sample.timestamp = timestamp_us_;
  return GlassesEvent(sample);
}

std::optional<GlassesEvent> InAirDriver::process_quaternion(std::span<const std::uint8_t> r) {
  const float a = f32(r, 28), b = f32(r, 32), c = f32(r, 36), d = f32(r, 40);
  if (!std::isfinite(a) || !std::isfinite(b) || !std::isfinite(c) || !std::isfinite(d)) {
    log()->debug("Inair Gen1: non-finite quaternion component");
    last_tick_.reset();
    last_counter_.reset();
    return std::nullopt;
  }
  const float n = std::sqrt(((a * a + b * b) + c * c) + d * d);
  if (!std::isfinite(n) || n < 0.98f || n > 1.02f) {
    log()->debug("Inair Gen1: invalid quaternion norm {}", n);
    last_tick_.reset();
    last_counter_.reset();
    return std::nullopt;
  }
  const std::uint32_t tick =
      r[16] | (r[17] << 8) | (r[18] << 16) | (static_cast<std::uint32_t>(r[19]) << 24);
  const std::uint8_t counter = r[13];
  if (last_tick_ && last_counter_) {
    const std::uint32_t dt = tick - *last_tick_;
    const auto dk = static_cast<std::uint8_t>(counter - *last_counter_);
    if (dt < 1 || dt > 100'000 || dk != 1) {
      log()->debug("Inair Gen1: tick/counter discontinuity (dt_us={}, counter_delta={})", dt, dk);
    }
  }
  last_tick_ = tick;
  last_counter_ = counter;
  glasses_event::Quat q{d / n, a / n, c / n, -b / n, std::nullopt};
  if (previous_ &&
      q.w * previous_->w + q.x * previous_->x + q.y * previous_->y + q.z * previous_->z < 0) {
    q.w = -q.w, q.x = -q.x, q.y = -q.y, q.z = -q.z;
  }
  previous_ = q;
  return GlassesEvent(q);
}

HidFuture<DriverResult<std::string>> InAirDriver::serial_number() {
  return HidFuture<DriverResult<std::string>>::ready(serial_.value_or("-"));
}

std::string_view InAirDriver::model_name() const { return glasses_drivers::model_name(model_); }

HidFuture<DriverResult<void>> InAirDriver::apply_setting(const ar_driver_utils::GlassSetting&) {
  return ready_error<void>(driver_error::NotImplemented{});
}

HidFuture<DriverResult<ar_driver_utils::GlassSetting>> InAirDriver::read_setting(
    ar_driver_utils::GlassSettingKind) {
  return ready_error<ar_driver_utils::GlassSetting>(driver_error::NotImplemented{});
}

void InAirDriver::reset_pose(const ResetPoseValue&) {
  last_counter_.reset();
  last_tick_.reset();
  previous_.reset();
}

DriverResult<std::unique_ptr<InAirDriver>> open_inair_driver() {
  auto backend = hidapi_wrapper::hid_api().wait();
  if (!backend) return tl::unexpected(backend.error());
  DriverError pending = driver_error::NotFound{};
  for (const auto& info : (*backend)->enumerate().wait()) {
    const auto model = ar_driver_utils::mcu_variant_from_usb_ids(info.vendor_id, info.product_id);
    if (!model) continue;
    const std::int32_t expected = expected_interface(*model);
    if (info.interface_number != -1 && info.interface_number != expected) {
      log()->debug("Inair: skipping non-IMU interface {} for {} (expected {})",
                   info.interface_number, variant_name(*model), expected);
      continue;
    }
    auto opened = hidapi_wrapper::open_device(**backend, info).wait();
    if (!opened) {
      pending = DriverError::hid(opened.error());
      log()->debug("Inair: failed to open candidate {} (iface={}): {}", info.path,
                   info.interface_number, pending.display());
      continue;
    }
    auto device = std::move(*opened);
    if (auto set = device->set_blocking_mode(true); !set) {
      pending = DriverError::hid(set.error());
      continue;
    }
    if (*model == InairModel::InairPro) {
      return std::make_unique<InAirDriver>(std::move(device), *model, info.serial_number, 0.0f);
    }
    const float scale = query_gyro_scale(*device);
    if (auto on = device->write(command_report(0x0C, 0x1F)).wait(); !on) {
      pending = DriverError::hid(on.error());
      continue;
    }
    return std::make_unique<InAirDriver>(std::move(device), *model, info.serial_number, scale);
  }
  return tl::unexpected(std::move(pending));
}

}  // namespace glasses_drivers::inair

namespace glasses_drivers {

DriverResult<GlassesDevicePtr> open_inair() {
  auto driver = inair::open_inair_driver();
  if (!driver) return tl::unexpected(driver.error());
  return GlassesDevicePtr(std::move(*driver));
}

}  // namespace glasses_drivers
