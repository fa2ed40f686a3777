#include "platform/capture_targets.h"

#include "platform/facility_slot.h"
#include "platform/fake/fake_capture_targets.h"
#include "platform/linux/x11_capture_targets.h"

namespace platform {
namespace {

detail::FacilitySlot<CaptureTargets>& slot() {
  static detail::FacilitySlot<CaptureTargets> instance(
      [] { return std::make_shared<FakeCaptureTargets>(); },
      [] { return x11::make_capture_targets(); });
  return instance;
}

}  // namespace

std::shared_ptr<CaptureTargets> capture_targets() { return slot().get(); }

}  // namespace platform
