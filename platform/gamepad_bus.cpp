#include "platform/gamepad_bus.h"

#include "platform/facility_slot.h"
#include "platform/fake/fake_gamepad_bus.h"
#include "platform/linux/uinput_gamepad.h"

namespace platform {
namespace {

detail::FacilitySlot<GamepadBus>& slot() {
  static detail::FacilitySlot<GamepadBus> instance(
      [] { return std::make_shared<FakeGamepadBus>(); }, [] { return uinput::make_gamepad_bus(); });
  return instance;
}

}  // namespace

std::shared_ptr<GamepadBus> gamepad_bus() { return slot().get(); }

std::shared_ptr<GamepadBus> set_gamepad_bus(std::shared_ptr<GamepadBus> bus) {
  return slot().replace(std::move(bus));
}

}  // namespace platform
