#include "glasses/glasses_drivers/rayneo/rayneo.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>

#include <fmt/format.h>

#include "glasses/glasses_drivers/rayneo/log.h"
#include "glasses/glasses_drivers/utf8_text.h"
#include "shared/common_kox/console.h"
#include "shared/common_kox/logging/logging.h"

namespace glasses_drivers::rayneo {
namespace {

using ar_driver_utils::GlassSettingKind;

constexpr std::array<std::uint8_t, 4> kInfoRequest = {0x00, 0x66, 0x00, 0x00};
constexpr std::array<std::uint8_t, 4> kStreamStart = {0x00, 0x66, 0x01, 0x00};
constexpr int kInfoReads = 9;
constexpr std::int32_t kReadTimeoutMs = 250;
constexpr std::uint16_t kVendorUsagePage = 0xFF00;
constexpr std::size_t kReportSize = 64;
// Reports that give no event before the bridge gets a turn.
constexpr int kMaxQuietReports = 64;
constexpr float kDegToRad = 0.017453292f;

using ar_driver_utils::DisplayMode;
using ar_driver_utils::GlassSetting;
namespace setting = ar_driver_utils::glass_setting;

float f32(std::span<const std::uint8_t> b, std::size_t at) {
  std::uint32_t bits = 0;
  for (int i = 3; i >= 0; --i) bits = (bits << 8) | b[at + i];
  float v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

bool trimmed(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u <= 0x20 || u == 0x7F;
}

// The preferred interface: the first of each rule in turn wins.
const RayneoCandidate* choose(const std::vector<RayneoCandidate>& candidates) {
  struct Rule {
    std::function<bool(const hidapi_wrapper::DeviceInfo&)> matches;
    std::string_view found;
  };
  const Rule rules[] = {
      {[](const auto& i) { return i.usage_page == kVendorUsagePage && i.usage == 1; }, "usage 1"},
      {[](const auto& i) { return i.usage_page == kVendorUsagePage && i.usage == 2; }, "usage 2"},
      {[](const auto& i) { return i.interface_number == 0 || i.interface_number == 5; },
       "interface 0 or 5"},
  };
  for (const auto& rule : rules) {
    for (const auto& c : candidates) {
      if (rule.matches(c.info)) {
        log()->debug("Found {} with {}", debug_text(c), rule.found);
        return &c;
      }
    }
  }
  return candidates.empty() ? nullptr : &candidates.front();
}

}  // namespace

RayNeoDriver::RayNeoDriver(hidapi_wrapper::HidDevice handle, RayneoModel model,
                           std::optional<RayneoInfoReport> device_info)
    : handle_(std::move(handle)), model_(model), device_info_(std::move(device_info)) {
  if (auto backend = hidapi_wrapper::hid_api().wait()) backend_ = *backend;
}

RayNeoDriver::~RayNeoDriver() {
  if (!handle_) return;
  if (auto stopped = exchange(0x02); !stopped) {
    common_kox::print_line(fmt::format("Error during cleanup: {}", stopped.error().display()));
  }
}

DriverResult<void> RayNeoDriver::exchange(std::uint8_t command) {
  const std::array<std::uint8_t, 4> report{0x00, 0x66, command, 0x00};
  if (auto w = handle_->write(report).wait(); !w) {
    return tl::unexpected(DriverError::hid(w.error()));
  }
  std::array<std::uint8_t, kReportSize> reply{};
  auto got = handle_->read_timeout(reply, kReadTimeoutMs).wait();
  // The reply may be any report of the stream; keep what it carries for read_event.
  if (got && *got == kReportSize) {
    if (auto sample = handle_report(reply)) pending_events_.push_back(std::move(*sample));
  }
  return {};
}

HidFuture<DriverResult<GlassesEvent>> RayNeoDriver::read_event() {
  return deferred([this] { return next_event(); });
}

DriverResult<GlassesEvent> RayNeoDriver::next_event() {
  if (!pending_events_.empty()) {
    GlassesEvent event = std::move(pending_events_.front());
    pending_events_.pop_front();
    return event;
  }
  std::array<std::uint8_t, kReportSize> buffer{};
  for (int i = 0; i < kMaxQuietReports && !drivers_shutting_down(); ++i) {
    buffer.fill(0);
    auto got = read_in_slices(*handle_, buffer, kReadTimeoutMs);
    if (!got) return tl::unexpected(DriverError::hid(got.error()));
    if (*got == 0) break;
    if (*got < kReportSize) continue;
    if (auto sample = handle_report(buffer)) return std::move(*sample);
  }
  if (!pending_events_.empty()) {
    GlassesEvent event = std::move(pending_events_.front());
    pending_events_.pop_front();
    return event;
  }
  return tl::unexpected(DriverError(driver_error::PacketTimeout{}));
}

std::optional<GlassesEvent> RayNeoDriver::handle_report(std::span<const std::uint8_t> r) {
  if (r.size() < kReportSize || r[0] != 0x99) return std::nullopt;
  switch (r[1]) {
    case 0x41:
      pending_events_.emplace_back(glasses_event::ProximityFar{});
      return std::nullopt;
    case 0x42:
      pending_events_.emplace_back(glasses_event::ProximityNear{});
      return std::nullopt;
    case 0xC8: {
      if (auto info = decode_rayneo_info(r)) {
        device_info_ = std::move(info);
        return std::nullopt;
      }
      switch (r[4]) {
        case 0x41:
          pending_events_.emplace_back(glasses_event::ProximityFar{});
          break;
        case 0x42:
          pending_events_.emplace_back(glasses_event::ProximityNear{});
          break;
        case 0x49:
        case 0x59:
          pending_events_.emplace_back(glasses_event::KeyPress{0});
          break;
        case 0x51:
          pending_events_.emplace_back(glasses_event::KeyPress{1});
          break;
        case 0x52:
          pending_events_.emplace_back(glasses_event::KeyPress{2});
          break;
        case 0x09:
          pending_events_.emplace_back(glasses_event::KeyPress{3});
          break;
        default:
          break;
      }
      return std::nullopt;
    }
    case 0x65: {
      const float ax = f32(r, 4), ay = f32(r, 8), az = f32(r, 12);
      const float gx = f32(r, 16) * kDegToRad, gy = f32(r, 20) * kDegToRad,
                  gz = f32(r, 24) * kDegToRad;
      const float mx = f32(r, 32), my = f32(r, 36), mz = f32(r, 52);
      glasses_event::AccGyro sample;
      if (model_ == RayneoModel::RayneoGTMAX) {
        sample.accelerometer = {ay, az, ax};
        sample.gyroscope = {gy, gz, gx};
        sample.magnetometer = Vec3{my, mz, mx};
      } else {
        sample.accelerometer = {-ax, az, ay};
        sample.gyroscope = {-gx, gz, gy};
        sample.magnetometer = Vec3{-mx, mz, my};
      }
      const auto now = backend_ ? backend_->clock().system_now()
                                : std::chrono::duration_cast<std::chrono::microseconds>(
                                      std::chrono::system_clock::now().time_since_epoch());
      sample.timestamp = now.count() < 0 ? 0 : static_cast<std::uint64_t>(now.count());
      return GlassesEvent(sample);
    }
    default:
      return std::nullopt;
  }
}

std::string RayNeoDriver::serial() const {
  if (!device_info_) return "-";
  const auto bytes = device_info_->serial_bytes();
  std::string text = lossy_utf8(bytes);
  std::size_t first = 0, last = text.size();
  while (first < last && trimmed(text[first])) ++first;
  while (last > first && trimmed(text[last - 1])) --last;
  text = text.substr(first, last - first);
  if (text.empty() || text == "-") return "-";
  return text;
}

HidFuture<DriverResult<std::string>> RayNeoDriver::serial_number() {
  return deferred([this]() -> DriverResult<std::string> { return serial(); });
}

std::string_view RayNeoDriver::model_name() const { return glasses_drivers::model_name(model_); }

std::vector<GlassSettingKind> RayNeoDriver::supported_settings() const {
  return {GlassSettingKind::DisplayMode};
}

HidFuture<DriverResult<void>> RayNeoDriver::apply_setting(const GlassSetting& wanted) {
  return deferred([this, wanted]() -> DriverResult<void> {
    const auto* mode = std::get_if<setting::DisplayMode>(&wanted);
    if (mode == nullptr) return tl::unexpected(DriverError(driver_error::NotImplemented{}));
    if (mode->mode == DisplayMode::Stereo) return exchange(0x06);
    if (mode->mode == DisplayMode::Normal) return exchange(0x07);
    return tl::unexpected(DriverError(driver_error::NotSupported{}));
  });
}

HidFuture<DriverResult<GlassSetting>> RayNeoDriver::read_setting(GlassSettingKind kind) {
  return deferred([this, kind]() -> DriverResult<GlassSetting> {
    if (kind != GlassSettingKind::DisplayMode) {
      return tl::unexpected(DriverError(driver_error::NotImplemented{}));
    }
    if (auto asked = exchange(0x00); !asked) return tl::unexpected(asked.error());
    const bool stereo = device_info_ && device_info_->side_by_side();
    return GlassSetting(setting::DisplayMode{stereo ? DisplayMode::Stereo : DisplayMode::Normal});
  });
}

std::optional<float> RayNeoDriver::pitch_adjustment() const {
  return glasses_drivers::pitch_adjustment(model_);
}

DriverResult<std::unique_ptr<RayNeoDriver>> open_rayneo() {
  auto backend = hidapi_wrapper::hid_api().wait();
  if (!backend) return tl::unexpected(backend.error());
  const auto candidates = rayneo_candidates((*backend)->enumerate().wait());
  const RayneoCandidate* chosen = choose(candidates);
  if (chosen == nullptr) return tl::unexpected(DriverError(driver_error::NotFound{}));

  auto opened = hidapi_wrapper::open_device(**backend, chosen->info).wait();
  if (!opened) return tl::unexpected(DriverError::hid(opened.error()));
  auto handle = std::move(*opened);
  if (auto set = handle->set_blocking_mode(true); !set) {
    return tl::unexpected(DriverError::hid(set.error()));
  }
  if (auto w = handle->write(kInfoRequest).wait(); !w) {
    return tl::unexpected(DriverError::hid(w.error()));
  }

  RayneoModel model = chosen->model;
  std::optional<RayneoInfoReport> info;
  std::array<std::uint8_t, 64> buffer{};
  for (int i = 0; i < kInfoReads; ++i) {
    buffer.fill(0);
    auto n = handle->read_timeout(buffer, kReadTimeoutMs).wait();
    if (!n) {
      common_kox::print_line("Rayneo read error: " + n.error().display());
      continue;
    }
    auto report = decode_rayneo_info(std::span(buffer).first(*n));
    if (!report) continue;
    if (auto coded = rayneo_model_from_code(report->model_code())) {
      model = *coded;
      info = std::move(report);
      break;
    }
  }

  if (auto w = handle->write(kStreamStart).wait(); !w) {
    return tl::unexpected(DriverError::hid(w.error()));
  }
  buffer.fill(0);
  (void)handle->read_timeout(buffer, kReadTimeoutMs).wait();  // its content does not matter
  return std::make_unique<RayNeoDriver>(std::move(handle), model, std::move(info));
}

}  // namespace glasses_drivers::rayneo
