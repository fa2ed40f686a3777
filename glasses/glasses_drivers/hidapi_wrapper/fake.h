#pragma once
// A scripted HID backend for tests and for fake processes (ORVELXR_PLATFORM=fake): a test lists
// the interfaces, scripts what each answers to a write or a feature report and sends on reads,
// and looks at what the driver wrote. Time is virtual: a read that waits moves the clock to the
// next due report, or by its whole time-out when none is due, without sleeping.

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "glasses/glasses_drivers/hidapi_wrapper.h"

namespace glasses_drivers::hidapi_wrapper::fake {

using Report = std::vector<std::uint8_t>;

/// The fake backend's time. Wall time starts at 2024-01-01 00:00:00 UTC, steady time at 0.
class VirtualClock final : public DriverClock {
 public:
  std::chrono::microseconds steady_now() override;
  std::chrono::microseconds system_now() override;
  void sleep_for(std::chrono::microseconds duration) override { advance(duration); }
  void advance(std::chrono::microseconds duration);
  /// Moves to `steady` unless the clock is already past it.
  void advance_to(std::chrono::microseconds steady);

 private:
  mutable std::mutex mutex_;
  std::chrono::microseconds elapsed_{0};
};

/// One input report a device sends in answer to a write, `delay` after it.
struct Reply {
  Report report;
  std::chrono::milliseconds delay{0};
};

/// Answers a write (or a sent feature report) with input reports.
using Responder = std::function<std::vector<Reply>(std::span<const std::uint8_t> written)>;

/// One scripted HID interface. Shared by the test, which scripts and observes it, and the
/// handles opened on it. Safe to use from several threads.
class FakeHidDevice {
 public:
  FakeHidDevice(DeviceInfo info, std::shared_ptr<VirtualClock> clock);

  const DeviceInfo& info() const { return info_; }

  // Script.
  /// Queues an input report due `after` from now.
  void queue_input(Report report, std::chrono::milliseconds after = {});
  /// Answers every write that begins with `prefix` with `replies`. Rules are tried in the order
  /// they were added; the first that matches answers.
  void on_write(Report prefix, std::vector<Reply> replies);
  /// Answers the writes that no prefix rule matches.
  void set_responder(Responder responder);
  /// What `get_feature_report` gives for a report id.
  void on_get_feature(std::uint8_t report_id, Report answer);
  void fail_open(bool fail = true);
  /// The next `count` reads fail with "HID error: <text>"; every later read when `count` < 0.
  void fail_reads(std::string text, int count = -1);
  void fail_writes(std::string text, int count = -1);
  void fail_set_blocking(std::string text);
  /// Unplugs the interface: no longer listed nor opened, and its open handles fail.
  void unplug();

  // Observation.
  std::vector<Report> written() const;
  std::vector<Report> feature_reports_sent() const;
  /// The blocking mode last set on a handle of this interface.
  std::optional<bool> blocking_mode() const;
  int open_count() const;
  int open_handles() const;
  int read_calls() const;
  bool plugged() const;
  /// Input reports not read yet.
  std::size_t pending_input() const;

 private:
  friend class FakeHandle;
  friend class FakeHidBackend;
  struct Due {
    Report report;
    std::chrono::microseconds due;
  };
  void queue_locked(Report report, std::chrono::microseconds due);
  HidResult<std::size_t> read(std::span<std::uint8_t> buffer, std::int32_t timeout_ms);
  HidResult<std::size_t> write(std::span<const std::uint8_t> data, bool feature);
  HidResult<std::size_t> get_feature(std::span<std::uint8_t> buffer);
  HidResult<void> set_blocking(bool blocking);
  bool try_open();
  void handle_closed();

  const DeviceInfo info_;
  const std::shared_ptr<VirtualClock> clock_;
  mutable std::mutex mutex_;
  std::deque<Due> input_;
  std::vector<std::pair<Report, std::vector<Reply>>> rules_;
  Responder responder_;
  std::map<std::uint8_t, Report> feature_answers_;
  bool fail_open_ = false;
  std::optional<std::string> read_failure_;
  int read_failures_left_ = 0;
  std::optional<std::string> write_failure_;
  int write_failures_left_ = 0;
  std::optional<std::string> blocking_failure_;
  bool plugged_ = true;
  std::vector<Report> written_;
  std::vector<Report> features_sent_;
  std::optional<bool> blocking_mode_;
  int open_count_ = 0;
  int open_handles_ = 0;
  int read_calls_ = 0;
};

/// The scripted backend.
class FakeHidBackend final : public HidBackend {
 public:
  explicit FakeHidBackend(std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>());

  /// Adds an interface, listed after those added before it.
  std::shared_ptr<FakeHidDevice> add_device(DeviceInfo info);
  VirtualClock& virtual_clock() { return *clock_; }
  int enumerations() const;

  HidFuture<std::vector<DeviceInfo>> enumerate() override;
  HidFuture<HidResult<HidDevice>> open(std::uint16_t vendor_id, std::uint16_t product_id) override;
  HidFuture<HidResult<HidDevice>> open_path(const std::string& path) override;
  HidResult<HidDevice> open_serial(std::uint16_t vendor_id, std::uint16_t product_id,
                                   const std::string& serial) override;
  DriverClock& clock() override { return *clock_; }

 private:
  HidResult<HidDevice> open_first(const std::function<bool(const DeviceInfo&)>& matches);

  const std::shared_ptr<VirtualClock> clock_;
  mutable std::mutex mutex_;
  std::vector<std::shared_ptr<FakeHidDevice>> devices_;
  int enumerations_ = 0;
};

/// The backend of a process that runs with ORVELXR_PLATFORM=fake; empty until something adds
/// devices to it.
std::shared_ptr<FakeHidBackend> process_backend();

/// A record with the fields a test usually sets.
DeviceInfo device_info(std::uint16_t vendor_id, std::uint16_t product_id,
                       std::int32_t interface_number, std::string path,
                       std::optional<std::string> product_string = std::nullopt,
                       std::optional<std::string> serial_number = std::nullopt);

}  // namespace glasses_drivers::hidapi_wrapper::fake
