#include "glasses/glasses_drivers/driver_support.h"

#include <algorithm>
#include <atomic>

#include <fmt/format.h>

namespace glasses_drivers {
namespace {

std::atomic<bool> g_shutting_down{false};

constexpr std::uint16_t kRayneoProduct = 0xAF50;
constexpr std::uint16_t kRayneoVendor = 0x1BBB;
constexpr std::uint16_t kRayneoGtVendor = 0x3941;
constexpr std::uint16_t kRokidVendor = 0x04D2;

constexpr std::uint8_t kReportMarker = 0x99;
constexpr std::uint8_t kInfoType = 0xC8;
constexpr std::array<std::uint8_t, 9> kNotificationKinds = {0x01, 0x02, 0x09, 0x41, 0x42,
                                                            0x49, 0x51, 0x52, 0x59};

}  // namespace

void set_driver_shutdown_flag() { g_shutting_down.store(true, std::memory_order_relaxed); }
void reset_driver_shutdown_flag() { g_shutting_down.store(false, std::memory_order_relaxed); }
bool drivers_shutting_down() { return g_shutting_down.load(std::memory_order_relaxed); }

hidapi_wrapper::HidResult<std::size_t> read_in_slices(hidapi_wrapper::HidDeviceHandle& device,
                                                      std::span<std::uint8_t> buffer,
                                                      std::int32_t timeout_ms) {
  if (timeout_ms <= 0) return device.read_timeout(buffer, timeout_ms).wait();
  constexpr auto slice = static_cast<std::int32_t>(kReadSlice.count());
  for (std::int32_t left = timeout_ms;;) {
    const std::int32_t now = std::min(left, slice);
    auto got = device.read_timeout(buffer, now).wait();
    if (!got || *got > 0) return got;
    left -= now;
    if (left <= 0 || drivers_shutting_down()) return std::size_t{0};
  }
}

std::string debug_text(const RayneoCandidate& candidate) {
  return fmt::format("RayneoCandidate {{ info: {}, model: {} }}",
                     hidapi_wrapper::debug_text(candidate.info), variant_name(candidate.model));
}

std::vector<RayneoCandidate> rayneo_candidates(std::vector<hidapi_wrapper::DeviceInfo> records) {
  std::vector<RayneoCandidate> out;
  for (auto& record : records) {
    if (record.product_id != kRayneoProduct) continue;
    if (record.vendor_id == kRayneoVendor) {
      out.push_back({std::move(record), RayneoModel::Rayneo});
    } else if (record.vendor_id == kRayneoGtVendor) {
      out.push_back({std::move(record), RayneoModel::RayneoGT});
    }
  }
  return out;
}

std::optional<hidapi_wrapper::DeviceInfo> first_rokid_record(
    std::vector<hidapi_wrapper::DeviceInfo> records) {
  for (auto& record : records) {
    if (record.vendor_id == kRokidVendor) return std::move(record);
  }
  return std::nullopt;
}

RayneoInfoReport::RayneoInfoReport(std::span<const std::uint8_t, kReportSize> report) {
  std::copy(report.begin() + kFirst, report.end(), kept_.begin());
}

std::optional<std::uint8_t> RayneoInfoReport::byte_at(std::size_t offset) const {
  if (offset < kFirst || offset >= kReportSize) return std::nullopt;
  return kept_[offset - kFirst];
}

std::array<std::uint8_t, 12> RayneoInfoReport::serial_bytes() const {
  std::array<std::uint8_t, 12> serial{};
  std::copy_n(kept_.begin() + (9 - kFirst), serial.size(), serial.begin());
  return serial;
}

std::optional<RayneoInfoReport> decode_rayneo_info(std::span<const std::uint8_t> report) {
  if (report.size() < RayneoInfoReport::kReportSize) return std::nullopt;
  // Only a 0xC8 report carries device information; an IMU sample must never be read as one.
  if (report[0] != kReportMarker || report[1] != kInfoType) return std::nullopt;
  const std::uint8_t kind = report[8];
  if (std::find(kNotificationKinds.begin(), kNotificationKinds.end(), kind) !=
      kNotificationKinds.end()) {
    return std::nullopt;
  }
  return RayneoInfoReport(report.first<RayneoInfoReport::kReportSize>());
}

}  // namespace glasses_drivers
