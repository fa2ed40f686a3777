#pragma once
// Access to the machine's HID interfaces: the process-wide backend (hidapi over hidraw, or the
// scripted fake when ORVELXR_PLATFORM=fake), opened devices, and the clock the drivers wait on.
// Every operation runs synchronously inside its call; reads block for at most their time-out.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "glasses/glasses_drivers/driver_error.h"
#include "glasses/glasses_drivers/hid_api_error.h"
#include "glasses/glasses_drivers/hid_future.h"

namespace glasses_drivers::hidapi_wrapper {

/// The time the drivers read and wait on. The fake backend's clock is virtual: its waits and
/// read time-outs move it forward at once.
class DriverClock {
 public:
  virtual ~DriverClock() = default;
  /// Monotonic time, for intervals and time-outs.
  virtual std::chrono::microseconds steady_now() = 0;
  /// Wall-clock time since 1970-01-01 UTC, for sample timestamps.
  virtual std::chrono::microseconds system_now() = 0;
  virtual void sleep_for(std::chrono::microseconds duration) = 0;
};

/// One opened HID interface, exclusively owned by its driver; destroying it closes the device.
/// Not locked: a driver that uses it from two threads guards it itself.
class HidDeviceHandle {
 public:
  virtual ~HidDeviceHandle() = default;
  /// Writes one output report; the first byte is the report id (0 when the device uses none).
  virtual HidFuture<HidResult<std::size_t>> write(std::span<const std::uint8_t> data) = 0;
  /// Reads one input report, waiting for it unless the handle is non-blocking.
  virtual HidFuture<HidResult<std::size_t>> read(std::span<std::uint8_t> buffer) = 0;
  /// Reads one input report into `buffer` (a longer report is cut to the buffer); 0 when none
  /// came within `timeout_ms` (0 returns at once, -1 waits without limit).
  virtual HidFuture<HidResult<std::size_t>> read_timeout(std::span<std::uint8_t> buffer,
                                                         std::int32_t timeout_ms) = 0;
  /// True makes reads wait, false makes them return at once.
  virtual HidResult<void> set_blocking_mode(bool blocking) = 0;
  /// Sends a feature report; the first byte is the report id.
  virtual HidFuture<HidResult<std::size_t>> send_feature_report(
      std::span<const std::uint8_t> data) = 0;
  /// Reads the feature report whose id is in `buffer[0]` into `buffer`.
  virtual HidFuture<HidResult<std::size_t>> get_feature_report(std::span<std::uint8_t> buffer) = 0;
};

using HidDevice = std::unique_ptr<HidDeviceHandle>;

/// The machine's HID interfaces.
class HidBackend {
 public:
  virtual ~HidBackend() = default;
  /// Every HID interface present now, in the system's order. Taken afresh on each call, so
  /// glasses plugged in after start-up are found.
  virtual HidFuture<std::vector<DeviceInfo>> enumerate() = 0;
  /// The first interface with these ids.
  virtual HidFuture<HidResult<HidDevice>> open(std::uint16_t vendor_id,
                                               std::uint16_t product_id) = 0;
  virtual HidFuture<HidResult<HidDevice>> open_path(const std::string& path) = 0;
  virtual HidResult<HidDevice> open_serial(std::uint16_t vendor_id, std::uint16_t product_id,
                                           const std::string& serial) = 0;
  virtual DriverClock& clock() = 0;
};

using BackendResult = DriverResult<std::shared_ptr<HidBackend>>;

/// The process's backend: made by the first call (the fake one when ORVELXR_PLATFORM=fake),
/// shared afterwards; a failed initialisation is kept and returned by every later call.
HidFuture<BackendResult> hid_api();

/// Opens the interface `info` describes: by its path, else by its ids and serial number, else
/// fails with OpenHidDeviceWithDeviceInfoError.
HidFuture<HidResult<HidDevice>> open_device(HidBackend& backend, const DeviceInfo& info);
HidFuture<HidResult<HidDevice>> open_by_ids(HidBackend& backend, std::uint16_t vendor_id,
                                            std::uint16_t product_id);
HidFuture<HidResult<HidDevice>> open_by_path(HidBackend& backend, const std::string& path);

/// Makes a backend once and keeps the outcome: the body of `hid_api`.
class HidBackendCell {
 public:
  using Factory = std::function<HidResult<std::shared_ptr<HidBackend>>()>;
  explicit HidBackendCell(Factory factory) : factory_(std::move(factory)) {}
  /// The backend, or a HidError with the stored initialisation failure. Safe against concurrent
  /// first callers: one makes it, the others wait and see the same outcome.
  BackendResult get();

 private:
  Factory factory_;
  std::once_flag once_;
  std::optional<HidResult<std::shared_ptr<HidBackend>>> outcome_;
};

/// Puts an outcome in place of the process's backend for one scope (tests).
class ScopedHidBackend {
 public:
  explicit ScopedHidBackend(HidResult<std::shared_ptr<HidBackend>> outcome);
  ~ScopedHidBackend();
  ScopedHidBackend(const ScopedHidBackend&) = delete;
  ScopedHidBackend& operator=(const ScopedHidBackend&) = delete;

 private:
  std::optional<HidResult<std::shared_ptr<HidBackend>>> previous_;
};

}  // namespace glasses_drivers::hidapi_wrapper
