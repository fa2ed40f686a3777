#include "platform/monitors.h"

#include <mutex>

#include "platform/fake/fake_monitors.h"
#include "platform/linux/xrandr_monitors.h"
#include "platform/platform.h"

namespace platform {
namespace {

struct FacilitySlot {
  std::mutex mutex;
  std::shared_ptr<MonitorFacility> replacement;
  std::shared_ptr<MonitorFacility> fake;
  std::shared_ptr<MonitorFacility> xrandr;
};

FacilitySlot& slot() {
  static FacilitySlot instance;
  return instance;
}

}  // namespace

std::shared_ptr<MonitorFacility> monitor_facility() {
  auto& s = slot();
  std::lock_guard lock(s.mutex);
  if (s.replacement) return s.replacement;
  if (use_fake_backends()) {
    if (!s.fake) {
      s.fake = std::make_shared<FakeMonitorFacility>(FakeMonitorFacility::standard_monitors());
    }
    return s.fake;
  }
  if (!s.xrandr) s.xrandr = xrandr::make_monitor_facility();
  return s.xrandr;
}

std::shared_ptr<MonitorFacility> set_monitor_facility(std::shared_ptr<MonitorFacility> facility) {
  auto& s = slot();
  std::lock_guard lock(s.mutex);
  auto previous = std::move(s.replacement);
  s.replacement = std::move(facility);
  return previous;
}

ScopedMonitorFacility::ScopedMonitorFacility(std::shared_ptr<MonitorFacility> facility)
    : previous_(set_monitor_facility(std::move(facility))) {}

ScopedMonitorFacility::~ScopedMonitorFacility() {
  set_monitor_facility(std::move(previous_));
}

}  // namespace platform
