#include "platform/global_hotkeys.h"

#include "platform/facility_slot.h"
#include "platform/fake/fake_global_hotkeys.h"
#include "platform/linux/x11_global_hotkeys.h"

namespace platform {
namespace {

detail::FacilitySlot<GlobalHotkeys>& slot() {
  static detail::FacilitySlot<GlobalHotkeys> instance(
      [] { return std::make_shared<FakeGlobalHotkeys>(); },
      [] { return x11::make_global_hotkeys(); });
  return instance;
}

}  // namespace

std::shared_ptr<GlobalHotkeys> global_hotkeys() { return slot().get(); }

std::shared_ptr<GlobalHotkeys> set_global_hotkeys(std::shared_ptr<GlobalHotkeys> hotkeys) {
  return slot().replace(std::move(hotkeys));
}

}  // namespace platform
