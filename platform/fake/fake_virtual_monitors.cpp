#include "platform/fake/fake_virtual_monitors.h"

#include <algorithm>
#include <limits>

#include <fmt/format.h>

namespace platform {
namespace {

bool is_one_of(const std::vector<std::uint64_t>& ids, std::uint64_t id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

}  // namespace

FakeVirtualMonitorDriver::FakeVirtualMonitorDriver(std::shared_ptr<FakeMonitorFacility> monitors)
    : monitors_(std::move(monitors)) {}

Result<std::shared_ptr<FakeMonitorFacility>> FakeVirtualMonitorDriver::facility() const {
  if (monitors_) return monitors_;
  if (auto fake = std::dynamic_pointer_cast<FakeMonitorFacility>(monitor_facility())) return fake;
  return fail(ErrorKind::NotSupported, "the monitors of this process are not the fake ones");
}

Result<std::uint64_t> FakeVirtualMonitorDriver::add(const VirtualMonitorRequest& request) {
  if (request.width == 0 || request.height == 0) {
    return fail(ErrorKind::Failed,
                fmt::format("no virtual monitor of {} x {}", request.width, request.height));
  }
  auto fake = facility();
  if (!fake) return tl::unexpected(fake.error());
  std::lock_guard lock(mutex_);
  auto list = (*fake)->monitors();
  if (!list) return tl::unexpected(list.error());
  std::uint64_t id = kFirstId;
  std::int64_t right = 0;
  for (const auto& m : *list) {
    id = std::max(id, m.id + 1);
    right = std::max(right, std::int64_t{m.rect.x} + m.rect.width);
  }
  MonitorInfo added;
  added.id = id;
  added.device_name = fmt::format("VIRTUAL-{}", id);
  added.friendly_name = request.name;
  added.rect = {static_cast<std::int32_t>(
                    std::min<std::int64_t>(right, std::numeric_limits<std::int32_t>::max())),
                0, request.width, request.height};
  added.refresh_rate = static_cast<float>(request.refresh_rate);
  list->push_back(std::move(added));
  (*fake)->set_monitors(std::move(*list));
  added_.push_back(id);
  return id;
}

Result<void> FakeVirtualMonitorDriver::remove(std::uint64_t monitor) {
  auto fake = facility();
  if (!fake) return tl::unexpected(fake.error());
  std::lock_guard lock(mutex_);
  if (!is_one_of(added_, monitor)) {
    return fail(ErrorKind::NotFound, fmt::format("no virtual monitor {}", monitor));
  }
  auto list = (*fake)->monitors();
  if (!list) return tl::unexpected(list.error());
  std::erase_if(*list, [&](const MonitorInfo& m) { return m.id == monitor; });
  (*fake)->set_monitors(std::move(*list));
  std::erase(added_, monitor);
  return {};
}

Result<void> FakeVirtualMonitorDriver::remove_all() {
  auto fake = facility();
  if (!fake) return tl::unexpected(fake.error());
  std::lock_guard lock(mutex_);
  auto list = (*fake)->monitors();
  if (!list) return tl::unexpected(list.error());
  std::erase_if(*list, [&](const MonitorInfo& m) { return is_one_of(added_, m.id); });
  (*fake)->set_monitors(std::move(*list));
  added_.clear();
  return {};
}

Result<std::vector<std::uint64_t>> FakeVirtualMonitorDriver::monitors() {
  auto fake = facility();
  if (!fake) return tl::unexpected(fake.error());
  std::lock_guard lock(mutex_);
  auto list = (*fake)->monitors();
  if (!list) return tl::unexpected(list.error());
  std::vector<std::uint64_t> attached;
  for (auto id : added_) {
    if (std::any_of(list->begin(), list->end(), [&](const MonitorInfo& m) { return m.id == id; })) {
      attached.push_back(id);
    }
  }
  return attached;
}

}  // namespace platform
