#include "platform/pointer_button_grab.h"

#include "platform/facility_slot.h"
#include "platform/fake/fake_pointer_button_grab.h"
#include "platform/linux/x11_pointer_button_grab.h"

namespace platform {
namespace {

detail::FacilitySlot<PointerButtonGrab>& slot() {
  static detail::FacilitySlot<PointerButtonGrab> instance(
      [] { return std::make_shared<FakePointerButtonGrab>(); },
      [] { return x11::make_pointer_button_grab(kPointerGrabWatchdog); });
  return instance;
}

}  // namespace

std::shared_ptr<PointerButtonGrab> pointer_button_grab() { return slot().get(); }

std::shared_ptr<PointerButtonGrab> set_pointer_button_grab(
    std::shared_ptr<PointerButtonGrab> grab) {
  return slot().replace(std::move(grab));
}

}  // namespace platform
