#pragma once
// A virtual-monitor driver over the fake monitor facility: an added monitor is a new display of
// that facility, to the right of the others, and a removed one leaves its list.

#include <memory>
#include <mutex>
#include <vector>

#include "platform/fake/fake_monitors.h"
#include "platform/virtual_monitors.h"

namespace platform {

class FakeVirtualMonitorDriver final : public VirtualMonitorDriver {
 public:
  /// Without `monitors` every call works on the process's monitor facility, which must then be a
  /// FakeMonitorFacility (it is in a fake process).
  explicit FakeVirtualMonitorDriver(std::shared_ptr<FakeMonitorFacility> monitors = nullptr);

  /// The first id this driver gives a display; far above the fake facility's own ids.
  static constexpr std::uint64_t kFirstId = 0x1000;

  Result<std::uint64_t> add(const VirtualMonitorRequest& request) override;
  Result<void> remove(std::uint64_t monitor) override;
  Result<void> remove_all() override;
  Result<std::vector<std::uint64_t>> monitors() override;

 private:
  Result<std::shared_ptr<FakeMonitorFacility>> facility() const;

  std::shared_ptr<FakeMonitorFacility> monitors_;
  std::mutex mutex_;
  std::vector<std::uint64_t> added_;  // oldest first
};

}  // namespace platform
