#pragma once
// Small routines several drivers share: the process-wide shutdown flag and reads that heed it, the
// choice of RayNeo and Rokid interfaces among the enumerated ones, and the RayNeo
// device-information report.

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "glasses/glasses_drivers/hid_api_error.h"
#include "glasses/glasses_drivers/hidapi_wrapper.h"
#include "glasses/glasses_drivers/model_catalogue.h"

namespace glasses_drivers {

/// Set while the glasses bridge shuts down; the drivers' reads that check it end at once with
/// `PacketTimeout`. Cleared whenever a bridge starts. Relaxed atomic: a reader may see the old
/// value for one more read.
void set_driver_shutdown_flag();
void reset_driver_shutdown_flag();
bool drivers_shutting_down();

/// The longest a read on the bridge thread blocks at a time, so that a shutdown is seen well
/// within the bridge's 50 ms wait for its thread.
inline constexpr std::chrono::milliseconds kReadSlice{10};

/// `read_timeout` of `device` with its time-out cut into reads of at most `kReadSlice`: the first
/// report or error, or 0 bytes once `timeout_ms` has passed without one or the shutdown flag is
/// set. A time-out of 0 or below is one read as given.
hidapi_wrapper::HidResult<std::size_t> read_in_slices(hidapi_wrapper::HidDeviceHandle& device,
                                                      std::span<std::uint8_t> buffer,
                                                      std::int32_t timeout_ms);

/// An enumerated interface that can be RayNeo glasses, with the model it stands for until the
/// glasses report theirs.
struct RayneoCandidate {
  hidapi_wrapper::DeviceInfo info;
  RayneoModel model = RayneoModel::Rayneo;
};

/// The candidate as the drivers' progress lines show it.
std::string debug_text(const RayneoCandidate& candidate);

/// The interfaces with product 0xAF50 of vendor 0x1BBB (model RayNeo) or 0x3941 (RayNeo GT), in
/// enumeration order.
std::vector<RayneoCandidate> rayneo_candidates(std::vector<hidapi_wrapper::DeviceInfo> records);

/// The first interface of the Rokid vendor 0x04D2.
std::optional<hidapi_wrapper::DeviceInfo> first_rokid_record(
    std::vector<hidapi_wrapper::DeviceInfo> records);

/// A RayNeo device-information report: bytes 4 to 63 of a 64-byte input report of type 0xC8.
class RayneoInfoReport {
 public:
  static constexpr std::size_t kFirst = 4;
  static constexpr std::size_t kReportSize = 64;

  explicit RayneoInfoReport(std::span<const std::uint8_t, kReportSize> report);

  /// The byte at `offset` of the whole report (4 to 63); none outside the kept bytes.
  std::optional<std::uint8_t> byte_at(std::size_t offset) const;
  std::uint8_t model_code() const { return kept_[21 - kFirst]; }
  /// As sent, unterminated.
  std::array<std::uint8_t, 12> serial_bytes() const;
  /// Non-zero while the display is side-by-side 3D.
  bool side_by_side() const { return kept_[43 - kFirst] != 0; }

 private:
  std::array<std::uint8_t, kReportSize - kFirst> kept_{};
};

/// The device information in an input report; none for anything shorter than 64 bytes, not of
/// type 0xC8 (byte 0 0x99, byte 1 0xC8), or a notification (byte 8 one of 0x01, 0x02, 0x09,
/// 0x41, 0x42, 0x49, 0x51, 0x52, 0x59).
std::optional<RayneoInfoReport> decode_rayneo_info(std::span<const std::uint8_t> report);

}  // namespace glasses_drivers
