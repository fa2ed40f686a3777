#include "platform/cameras.h"

#include "platform/facility_slot.h"
#include "platform/fake/fake_cameras.h"
#include "platform/linux/v4l2_cameras.h"

namespace platform {
namespace {

// Never destroyed: the passthrough camera thread is detached and may still open a camera while
// the process exits.
detail::FacilitySlot<CamerasFacility>& slot() {
  static auto* const instance = new detail::FacilitySlot<CamerasFacility>(
      [] { return make_default_fake_cameras(); }, [] { return v4l2::make_cameras_facility(); });
  return *instance;
}

}  // namespace

std::shared_ptr<CamerasFacility> cameras_facility() { return slot().get(); }

std::shared_ptr<CamerasFacility> set_cameras_facility(std::shared_ptr<CamerasFacility> facility) {
  return slot().replace(std::move(facility));
}

}  // namespace platform
