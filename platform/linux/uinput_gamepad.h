#pragma once
// The virtual-gamepad bus over Linux uinput: each pad is one uinput device with the layout of the
// kernel's own Xbox 360 driver, so games see the same buttons and axes as with a real pad.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gamepad_bus.h"

namespace platform::uinput {

/// One evdev event of a report (type, code, value), before the closing report marker.
struct PadEvent {
  std::uint16_t type = 0;
  std::uint16_t code = 0;
  std::int32_t value = 0;
  bool operator==(const PadEvent&) const = default;
};

/// The whole state of the report as events: every button, both triggers, the four stick axes
/// (vertical ones turned to point down, as evdev counts them) and the d-pad as a hat.
std::vector<PadEvent> xbox360_events(const Xbox360Report& report);

/// A bus on the given uinput device node.
std::shared_ptr<GamepadBus> make_gamepad_bus(std::string device_path = "/dev/uinput");

}  // namespace platform::uinput
