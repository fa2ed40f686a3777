#include "platform/fake/fake_monitors.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

namespace platform {

class FakeMonitorFacility::Session final : public DisplayConfigurator {
 public:
  explicit Session(std::shared_ptr<FakeMonitorFacility> owner) : owner_(std::move(owner)) {
    std::lock_guard lock(owner_->mutex_);
    owner_->staged_[this];
  }
  ~Session() override {
    std::lock_guard lock(owner_->mutex_);
    owner_->staged_.erase(this);
  }

  Result<std::vector<DisplayDevice>> attached_devices() override {
    std::lock_guard lock(owner_->mutex_);
    return owner_->devices_locked();
  }

  Result<void> stage_position(const std::string& device, std::int32_t x, std::int32_t y) override {
    std::lock_guard lock(owner_->mutex_);
    auto& o = *owner_;
    const bool known = std::any_of(o.monitors_.begin(), o.monitors_.end(),
                                   [&](const MonitorInfo& m) { return m.device_name == device; });
    if (!known || o.no_current_mode_.count(device) != 0) {
      return tl::unexpected(Error{ErrorKind::NotFound,
                                  fmt::format("no current mode for {}", device),
                                  display_change_code::kFailed});
    }
    if (auto it = o.stage_rejections_.find(device); it != o.stage_rejections_.end()) {
      return tl::unexpected(
          Error{ErrorKind::Refused, fmt::format("{} refused the position", device), it->second});
    }
    o.staged_[this][device] = {x, y};
    return {};
  }

  Result<void> apply_staged() override {
    std::lock_guard lock(owner_->mutex_);
    auto& o = *owner_;
    ++o.apply_attempts_;
    Positions positions = std::exchange(o.staged_[this], {});
    if (o.apply_failure_) {
      return tl::unexpected(Error{ErrorKind::Refused, "the apply was refused", *o.apply_failure_});
    }
    for (auto& monitor : o.monitors_) {
      if (auto it = positions.find(monitor.device_name); it != positions.end()) {
        monitor.rect.x = it->second.first;
        monitor.rect.y = it->second.second;
      }
    }
    o.applied_.push_back(std::move(positions));
    return {};
  }

  void discard_staged() override {
    std::lock_guard lock(owner_->mutex_);
    owner_->staged_[this].clear();
  }

  Result<void> set_mode(const std::string& device, std::uint32_t width, std::uint32_t height,
                        std::uint32_t refresh_rate) override {
    std::lock_guard lock(owner_->mutex_);
    auto& o = *owner_;
    auto monitor = std::find_if(o.monitors_.begin(), o.monitors_.end(),
                                [&](const MonitorInfo& m) { return m.device_name == device; });
    if (monitor == o.monitors_.end()) {
      return fail(ErrorKind::NotFound, fmt::format("no display {}", device));
    }
    const auto& modes = o.modes_[monitor->id];
    auto mode = std::find_if(modes.begin(), modes.end(), [&](const DisplayMode& m) {
      return m.width == width && m.height == height &&
             std::lround(m.refresh_rate) == std::int64_t{refresh_rate};
    });
    if (mode == modes.end()) {
      return fail(ErrorKind::Refused,
                  fmt::format("{} has no mode {}x{}@{}", device, width, height, refresh_rate));
    }
    monitor->rect.width = width;
    monitor->rect.height = height;
    monitor->refresh_rate = static_cast<float>(mode->refresh_rate);
    return {};
  }

 private:
  std::shared_ptr<FakeMonitorFacility> owner_;
};

FakeMonitorFacility::FakeMonitorFacility(std::vector<MonitorInfo> monitors)
    : monitors_(std::move(monitors)) {}

std::vector<MonitorInfo> FakeMonitorFacility::standard_monitors() {
  return {
      MonitorInfo{1, "FAKE-1", "Fake Monitor 1", {0, 0, 1920, 1080}, 0.0f, 1.0, 60.0f, true},
      MonitorInfo{2, "FAKE-2", "Fake Monitor 2", {1920, 0, 1920, 1080}, 0.0f, 1.0, 60.0f, false},
  };
}

void FakeMonitorFacility::set_monitors(std::vector<MonitorInfo> monitors) {
  std::lock_guard lock(mutex_);
  monitors_ = std::move(monitors);
}

void FakeMonitorFacility::set_devices(std::vector<DisplayDevice> devices) {
  std::lock_guard lock(mutex_);
  devices_ = std::move(devices);
}

void FakeMonitorFacility::fail_listing(std::string message) {
  std::lock_guard lock(mutex_);
  listing_failure_ = std::move(message);
}

void FakeMonitorFacility::fail_current_mode(const std::string& device) {
  std::lock_guard lock(mutex_);
  no_current_mode_.insert(device);
}

void FakeMonitorFacility::reject_stage(const std::string& device, int code) {
  std::lock_guard lock(mutex_);
  stage_rejections_[device] = code;
}

void FakeMonitorFacility::fail_apply(int code) {
  std::lock_guard lock(mutex_);
  apply_failure_ = code;
}

void FakeMonitorFacility::set_edid(std::uint64_t id, std::vector<std::uint8_t> edid) {
  std::lock_guard lock(mutex_);
  edids_[id] = std::move(edid);
}

void FakeMonitorFacility::set_modes(std::uint64_t id, std::vector<DisplayMode> modes) {
  std::lock_guard lock(mutex_);
  modes_[id] = std::move(modes);
}

Result<std::vector<std::uint8_t>> FakeMonitorFacility::edid(std::uint64_t id) {
  std::lock_guard lock(mutex_);
  if (listing_failure_) return fail(ErrorKind::Failed, *listing_failure_);
  auto it = edids_.find(id);
  const bool attached = std::any_of(monitors_.begin(), monitors_.end(),
                                    [&](const MonitorInfo& m) { return m.id == id; });
  if (it == edids_.end() || !attached) {
    return fail(ErrorKind::NotFound, fmt::format("display {} has no EDID", id));
  }
  return it->second;
}

std::vector<FakeMonitorFacility::Positions> FakeMonitorFacility::applied() const {
  std::lock_guard lock(mutex_);
  return applied_;
}

FakeMonitorFacility::Positions FakeMonitorFacility::staged() const {
  std::lock_guard lock(mutex_);
  Positions all;
  for (const auto& [session, positions] : staged_) all.insert(positions.begin(), positions.end());
  return all;
}

int FakeMonitorFacility::apply_attempts() const {
  std::lock_guard lock(mutex_);
  return apply_attempts_;
}

Result<std::vector<MonitorInfo>> FakeMonitorFacility::monitors() {
  std::lock_guard lock(mutex_);
  if (listing_failure_) return fail(ErrorKind::Failed, *listing_failure_);
  return monitors_;
}

Result<std::optional<MonitorInfo>> FakeMonitorFacility::monitor_at(std::int32_t x, std::int32_t y) {
  std::lock_guard lock(mutex_);
  if (listing_failure_) return fail(ErrorKind::Failed, *listing_failure_);
  for (const auto& monitor : monitors_) {
    if (monitor.rect.contains(x, y)) return monitor;
  }
  return std::nullopt;
}

std::unique_ptr<DisplayConfigurator> FakeMonitorFacility::display_configurator() {
  return std::make_unique<Session>(shared_from_this());
}

std::vector<DisplayDevice> FakeMonitorFacility::devices_locked() const {
  if (devices_) return *devices_;
  std::vector<DisplayDevice> devices;
  for (std::size_t i = 0; i < monitors_.size(); ++i) {
    devices.push_back(
        {static_cast<std::uint32_t>(i), monitors_[i].device_name, monitors_[i].friendly_name});
  }
  return devices;
}

}  // namespace platform
