#include "platform/global_input.h"

#include "platform/facility_slot.h"
#include "platform/fake/fake_global_input.h"
#include "platform/linux/xi2_input_listener.h"

namespace platform {
namespace {

detail::FacilitySlot<GlobalInputListener>& slot() {
  static detail::FacilitySlot<GlobalInputListener> instance(
      [] { return std::make_shared<FakeGlobalInput>(); },
      [] { return x11::make_xi2_input_listener(); });
  return instance;
}

}  // namespace

std::shared_ptr<GlobalInputListener> global_input_listener() { return slot().get(); }

std::shared_ptr<GlobalInputListener> set_global_input_listener(
    std::shared_ptr<GlobalInputListener> listener) {
  return slot().replace(std::move(listener));
}

}  // namespace platform
