#include "platform/virtual_monitors.h"

#include "platform/facility_slot.h"
#include "platform/fake/fake_virtual_monitors.h"

namespace platform {
namespace {

detail::FacilitySlot<VirtualMonitorDriver>& slot() {
  static detail::FacilitySlot<VirtualMonitorDriver> instance(
      [] { return std::make_shared<FakeVirtualMonitorDriver>(); },
      [] { return std::shared_ptr<VirtualMonitorDriver>(); });
  return instance;
}

}  // namespace

std::shared_ptr<VirtualMonitorDriver> virtual_monitor_driver() { return slot().get(); }

std::shared_ptr<VirtualMonitorDriver> set_virtual_monitor_driver(
    std::shared_ptr<VirtualMonitorDriver> driver) {
  return slot().replace(std::move(driver));
}

}  // namespace platform
