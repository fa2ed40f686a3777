#include "glasses/glasses_drivers/hidapi_wrapper/fake.h"

#include <algorithm>

namespace glasses_drivers::hidapi_wrapper::fake {

using std::chrono::microseconds;
using std::chrono::milliseconds;

namespace {

// 2024-01-01 00:00:00 UTC.
constexpr microseconds kWallStart{1704067200LL * 1000 * 1000};

bool consume_failure(const std::optional<std::string>& failure, int& left) {
  if (!failure || left == 0) return false;
  if (left > 0) --left;
  return true;
}

}  // namespace

// ---- clock ----

microseconds VirtualClock::steady_now() {
  std::lock_guard lock(mutex_);
  return elapsed_;
}

microseconds VirtualClock::system_now() {
  std::lock_guard lock(mutex_);
  return kWallStart + elapsed_;
}

void VirtualClock::advance(microseconds duration) {
  std::lock_guard lock(mutex_);
  if (duration > microseconds(0)) elapsed_ += duration;
}

void VirtualClock::advance_to(microseconds steady) {
  std::lock_guard lock(mutex_);
  elapsed_ = std::max(elapsed_, steady);
}

// ---- handle ----

class FakeHandle final : public HidDeviceHandle {
 public:
  explicit FakeHandle(std::shared_ptr<FakeHidDevice> device) : device_(std::move(device)) {}
  ~FakeHandle() override { device_->handle_closed(); }

  HidFuture<HidResult<std::size_t>> write(std::span<const std::uint8_t> data) override {
    return ready(device_->write(data, false));
  }
  HidFuture<HidResult<std::size_t>> read(std::span<std::uint8_t> buffer) override {
    return ready(device_->read(buffer, blocking_ ? -1 : 0));
  }
  HidFuture<HidResult<std::size_t>> read_timeout(std::span<std::uint8_t> buffer,
                                                 std::int32_t timeout_ms) override {
    return ready(device_->read(buffer, timeout_ms));
  }
  HidResult<void> set_blocking_mode(bool blocking) override {
    auto result = device_->set_blocking(blocking);
    if (result) blocking_ = blocking;
    return result;
  }
  HidFuture<HidResult<std::size_t>> send_feature_report(
      std::span<const std::uint8_t> data) override {
    return ready(device_->write(data, true));
  }
  HidFuture<HidResult<std::size_t>> get_feature_report(std::span<std::uint8_t> buffer) override {
    return ready(device_->get_feature(buffer));
  }

 private:
  std::shared_ptr<FakeHidDevice> device_;
  bool blocking_ = true;  // hidapi opens devices blocking
};

// ---- device ----

FakeHidDevice::FakeHidDevice(DeviceInfo info, std::shared_ptr<VirtualClock> clock)
    : info_(std::move(info)), clock_(std::move(clock)) {}

void FakeHidDevice::queue_locked(Report report, microseconds due) {
  // Reports due at the same time keep the order they were queued in.
  auto at = std::upper_bound(input_.begin(), input_.end(), due,
                             [](microseconds d, const Due& e) { return d < e.due; });
  input_.insert(at, Due{std::move(report), due});
}

void FakeHidDevice::queue_input(Report report, milliseconds after) {
  const auto due = clock_->steady_now() + after;
  std::lock_guard lock(mutex_);
  queue_locked(std::move(report), due);
}

void FakeHidDevice::on_write(Report prefix, std::vector<Reply> replies) {
  std::lock_guard lock(mutex_);
  rules_.emplace_back(std::move(prefix), std::move(replies));
}

void FakeHidDevice::set_responder(Responder responder) {
  std::lock_guard lock(mutex_);
  responder_ = std::move(responder);
}

void FakeHidDevice::on_get_feature(std::uint8_t report_id, Report answer) {
  std::lock_guard lock(mutex_);
  feature_answers_[report_id] = std::move(answer);
}

void FakeHidDevice::fail_open(bool fail) {
  std::lock_guard lock(mutex_);
  fail_open_ = fail;
}

void FakeHidDevice::fail_reads(std::string text, int count) {
  std::lock_guard lock(mutex_);
  read_failure_ = std::move(text);
  read_failures_left_ = count;
}

void FakeHidDevice::fail_writes(std::string text, int count) {
  std::lock_guard lock(mutex_);
  write_failure_ = std::move(text);
  write_failures_left_ = count;
}

void FakeHidDevice::fail_set_blocking(std::string text) {
  std::lock_guard lock(mutex_);
  blocking_failure_ = std::move(text);
}

void FakeHidDevice::unplug() {
  std::lock_guard lock(mutex_);
  plugged_ = false;
}

std::vector<Report> FakeHidDevice::written() const {
  std::lock_guard lock(mutex_);
  return written_;
}

std::vector<Report> FakeHidDevice::feature_reports_sent() const {
  std::lock_guard lock(mutex_);
  return features_sent_;
}

std::optional<bool> FakeHidDevice::blocking_mode() const {
  std::lock_guard lock(mutex_);
  return blocking_mode_;
}

int FakeHidDevice::open_count() const {
  std::lock_guard lock(mutex_);
  return open_count_;
}

int FakeHidDevice::open_handles() const {
  std::lock_guard lock(mutex_);
  return open_handles_;
}

int FakeHidDevice::read_calls() const {
  std::lock_guard lock(mutex_);
  return read_calls_;
}

bool FakeHidDevice::plugged() const {
  std::lock_guard lock(mutex_);
  return plugged_;
}

std::size_t FakeHidDevice::pending_input() const {
  std::lock_guard lock(mutex_);
  return input_.size();
}

HidResult<std::size_t> FakeHidDevice::read(std::span<std::uint8_t> buffer,
                                           std::int32_t timeout_ms) {
  std::lock_guard lock(mutex_);
  ++read_calls_;
  if (!plugged_) return tl::unexpected(HidApiError::other("device disconnected"));
  if (consume_failure(read_failure_, read_failures_left_)) {
    return tl::unexpected(HidApiError::other(*read_failure_));
  }
  const auto now = clock_->steady_now();
  const bool has_due = !input_.empty();
  if (has_due && input_.front().due > now) {
    const bool within = timeout_ms < 0 || input_.front().due <= now + milliseconds(timeout_ms);
    if (!within) {
      clock_->advance(milliseconds(timeout_ms));
      return std::size_t{0};
    }
    clock_->advance_to(input_.front().due);
  } else if (!has_due) {
    if (timeout_ms < 0) {
      // A real device would block this thread for ever: report it instead of hanging the test.
      return tl::unexpected(
          HidApiError::other("fake device: a read without time-out would wait for ever"));
    }
    clock_->advance(milliseconds(timeout_ms));
    return std::size_t{0};
  }
  Report report = std::move(input_.front().report);
  input_.pop_front();
  const std::size_t n = std::min(report.size(), buffer.size());
  std::copy_n(report.begin(), n, buffer.begin());
  return n;
}

HidResult<std::size_t> FakeHidDevice::write(std::span<const std::uint8_t> data, bool feature) {
  std::lock_guard lock(mutex_);
  if (!plugged_) return tl::unexpected(HidApiError::other("device disconnected"));
  if (consume_failure(write_failure_, write_failures_left_)) {
    return tl::unexpected(HidApiError::other(*write_failure_));
  }
  Report bytes(data.begin(), data.end());
  (feature ? features_sent_ : written_).push_back(bytes);
  std::vector<Reply> replies;
  bool matched = false;
  for (const auto& [prefix, answer] : rules_) {
    if (prefix.size() <= bytes.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin())) {
      replies = answer;
      matched = true;
      break;
    }
  }
  if (!matched && responder_) replies = responder_(bytes);
  const auto now = clock_->steady_now();
  for (auto& reply : replies) queue_locked(std::move(reply.report), now + reply.delay);
  return data.size();
}

HidResult<std::size_t> FakeHidDevice::get_feature(std::span<std::uint8_t> buffer) {
  std::lock_guard lock(mutex_);
  if (!plugged_) return tl::unexpected(HidApiError::other("device disconnected"));
  if (buffer.empty()) {
    return tl::unexpected(HidApiError::of(HidApiError::Kind::InvalidZeroSizeData));
  }
  const auto found = feature_answers_.find(buffer[0]);
  if (found == feature_answers_.end()) {
    return tl::unexpected(HidApiError::other("fake device: no such feature report"));
  }
  const std::size_t n = std::min(found->second.size(), buffer.size());
  std::copy_n(found->second.begin(), n, buffer.begin());
  return n;
}

HidResult<void> FakeHidDevice::set_blocking(bool blocking) {
  std::lock_guard lock(mutex_);
  if (!plugged_) return tl::unexpected(HidApiError::other("device disconnected"));
  if (blocking_failure_) return tl::unexpected(HidApiError::other(*blocking_failure_));
  blocking_mode_ = blocking;
  return {};
}

bool FakeHidDevice::try_open() {
  std::lock_guard lock(mutex_);
  if (!plugged_ || fail_open_) return false;
  ++open_count_;
  ++open_handles_;
  return true;
}

void FakeHidDevice::handle_closed() {
  std::lock_guard lock(mutex_);
  --open_handles_;
}

// ---- backend ----

FakeHidBackend::FakeHidBackend(std::shared_ptr<VirtualClock> clock) : clock_(std::move(clock)) {}

std::shared_ptr<FakeHidDevice> FakeHidBackend::add_device(DeviceInfo info) {
  auto device = std::make_shared<FakeHidDevice>(std::move(info), clock_);
  std::lock_guard lock(mutex_);
  devices_.push_back(device);
  return device;
}

int FakeHidBackend::enumerations() const {
  std::lock_guard lock(mutex_);
  return enumerations_;
}

HidFuture<std::vector<DeviceInfo>> FakeHidBackend::enumerate() {
  std::lock_guard lock(mutex_);
  ++enumerations_;
  std::vector<DeviceInfo> listed;
  for (const auto& device : devices_) {
    if (device->plugged()) listed.push_back(device->info());
  }
  return ready(std::move(listed));
}

HidResult<HidDevice> FakeHidBackend::open_first(
    const std::function<bool(const DeviceInfo&)>& matches) {
  std::vector<std::shared_ptr<FakeHidDevice>> devices;
  {
    std::lock_guard lock(mutex_);
    devices = devices_;
  }
  for (const auto& device : devices) {
    if (!device->plugged() || !matches(device->info())) continue;
    // Like hidapi, the first match is the one opened, whether or not that succeeds.
    if (!device->try_open()) break;
    return HidDevice(std::make_unique<FakeHandle>(device));
  }
  return tl::unexpected(HidApiError::of(HidApiError::Kind::OpenHidDeviceError));
}

HidFuture<HidResult<HidDevice>> FakeHidBackend::open(std::uint16_t vendor_id,
                                                     std::uint16_t product_id) {
  return ready(open_first(
      [&](const DeviceInfo& i) { return i.vendor_id == vendor_id && i.product_id == product_id; }));
}

HidFuture<HidResult<HidDevice>> FakeHidBackend::open_path(const std::string& path) {
  return ready(open_first([&](const DeviceInfo& i) { return !path.empty() && i.path == path; }));
}

HidResult<HidDevice> FakeHidBackend::open_serial(std::uint16_t vendor_id, std::uint16_t product_id,
                                                 const std::string& serial) {
  return open_first([&](const DeviceInfo& i) {
    return i.vendor_id == vendor_id && i.product_id == product_id && i.serial_number == serial;
  });
}

std::shared_ptr<FakeHidBackend> process_backend() {
  static const auto backend = std::make_shared<FakeHidBackend>();
  return backend;
}

DeviceInfo device_info(std::uint16_t vendor_id, std::uint16_t product_id,
                       std::int32_t interface_number, std::string path,
                       std::optional<std::string> product_string,
                       std::optional<std::string> serial_number) {
  DeviceInfo info;
  info.vendor_id = vendor_id;
  info.product_id = product_id;
  info.interface_number = interface_number;
  info.path = std::move(path);
  info.product_string = std::move(product_string);
  info.serial_number = std::move(serial_number);
  return info;
}

}  // namespace glasses_drivers::hidapi_wrapper::fake
