#include "platform/monitors.h"

#include "platform/facility_slot.h"
#include "platform/fake/fake_monitors.h"
#include "platform/linux/xrandr_monitors.h"

namespace platform {
namespace {

detail::FacilitySlot<MonitorFacility>& slot() {
  static detail::FacilitySlot<MonitorFacility> instance(
      [] {
        return std::make_shared<FakeMonitorFacility>(FakeMonitorFacility::standard_monitors());
      },
      [] { return xrandr::make_monitor_facility(); });
  return instance;
}

}  // namespace

std::shared_ptr<MonitorFacility> monitor_facility() { return slot().get(); }

std::shared_ptr<MonitorFacility> set_monitor_facility(std::shared_ptr<MonitorFacility> facility) {
  return slot().replace(std::move(facility));
}

}  // namespace platform
