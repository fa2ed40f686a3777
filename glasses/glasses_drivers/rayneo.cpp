#include "glasses/glasses_drivers/rayneo.h"

#include <array>
#include <cstdio>
#include <functional>

#include "shared/common_kox/logging/logging.h"

namespace glasses_drivers::rayneo {
namespace {

using ar_driver_utils::GlassSettingKind;

constexpr std::array<std::uint8_t, 4> kInfoRequest = {0x00, 0x66, 0x00, 0x00};
constexpr std::array<std::uint8_t, 4> kStreamStart = {0x00, 0x66, 0x01, 0x00};
constexpr int kInfoReads = 9;
constexpr std::int32_t kReadTimeoutMs = 250;
constexpr std::uint16_t kVendorUsagePage = 0xFF00;

auto log() {
  return common_kox::logging::logger("glasses_drivers::rayneo");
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
    : handle_(std::move(handle)), model_(model), device_info_(std::move(device_info)) {}

HidFuture<DriverResult<GlassesEvent>> RayNeoDriver::read_event() {
  return ready_error<GlassesEvent>(driver_error::NotImplemented{});
}

HidFuture<DriverResult<std::string>> RayNeoDriver::serial_number() {
  return ready_error<std::string>(driver_error::NotImplemented{});
}

std::string_view RayNeoDriver::model_name() const {
  return glasses_drivers::model_name(model_);
}

std::vector<GlassSettingKind> RayNeoDriver::supported_settings() const {
  return {GlassSettingKind::DisplayMode};
}

HidFuture<DriverResult<void>> RayNeoDriver::apply_setting(const ar_driver_utils::GlassSetting&) {
  return ready_error<void>(driver_error::NotImplemented{});
}

HidFuture<DriverResult<ar_driver_utils::GlassSetting>> RayNeoDriver::read_setting(
    GlassSettingKind) {
  return ready_error<ar_driver_utils::GlassSetting>(driver_error::NotImplemented{});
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
      std::printf("Rayneo read error: %s\n", n.error().display().c_str());
      std::fflush(stdout);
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
