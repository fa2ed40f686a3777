#pragma once
// The virtual-gamepad bus: plugs in virtual controllers that the system's games see as real
// wired pads, and feeds them input reports.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/error.h"

namespace platform {

// A failure's text is what the user sees after the caller's prefix. Kinds: NotFound (no bus, or
// the pad is not plugged in), Refused (the bus cannot be opened), Busy (no free slot), Timeout
// (the system did not take the pad in), Failed (any other failure of the system).

/// One complete input report of an Xbox 360 pad, in the controller's report order: the button
/// mask, the triggers (0 released to 255), the sticks (positive right and up).
struct Xbox360Report {
  std::uint16_t buttons = 0;
  std::uint8_t left_trigger = 0;
  std::uint8_t right_trigger = 0;
  std::int16_t thumb_lx = 0;
  std::int16_t thumb_ly = 0;
  std::int16_t thumb_rx = 0;
  std::int16_t thumb_ry = 0;
  bool operator==(const Xbox360Report&) const = default;
};

/// The button bits of the report.
namespace xbox360_button {
inline constexpr std::uint16_t kDpadUp = 0x0001;
inline constexpr std::uint16_t kDpadDown = 0x0002;
inline constexpr std::uint16_t kDpadLeft = 0x0004;
inline constexpr std::uint16_t kDpadRight = 0x0008;
inline constexpr std::uint16_t kStart = 0x0010;
inline constexpr std::uint16_t kBack = 0x0020;
inline constexpr std::uint16_t kLeftThumb = 0x0040;
inline constexpr std::uint16_t kRightThumb = 0x0080;
inline constexpr std::uint16_t kLeftShoulder = 0x0100;
inline constexpr std::uint16_t kRightShoulder = 0x0200;
inline constexpr std::uint16_t kGuide = 0x0400;
inline constexpr std::uint16_t kA = 0x1000;
inline constexpr std::uint16_t kB = 0x2000;
inline constexpr std::uint16_t kX = 0x4000;
inline constexpr std::uint16_t kY = 0x8000;
}  // namespace xbox360_button

/// A plugged-in virtual pad. Dropping it unplugs it.
class GamepadTarget {
 public:
  virtual ~GamepadTarget() = default;
  /// Waits until the system has taken the pad in.
  virtual Result<void> wait_ready() = 0;
  virtual Result<void> submit(const Xbox360Report& report) = 0;
  virtual Result<void> unplug() = 0;
};

/// One open connection to the bus; its targets must be dropped before it.
class GamepadBusConnection {
 public:
  virtual ~GamepadBusConnection() = default;
  /// Creates a wired Xbox 360 pad with these USB ids and plugs it in.
  virtual Result<std::unique_ptr<GamepadTarget>> plug_in_xbox360(std::uint16_t vendor_id,
                                                                 std::uint16_t product_id) = 0;
};

class GamepadBus {
 public:
  virtual ~GamepadBus() = default;
  virtual Result<std::unique_ptr<GamepadBusConnection>> connect() = 0;
};

/// The process's bus: the fake when use_fake_backends(), else uinput.
std::shared_ptr<GamepadBus> gamepad_bus();

/// Replaces the process's bus (tests inject a fake); nullptr goes back to the default. Returns
/// the replacement that was in place before, or nullptr.
std::shared_ptr<GamepadBus> set_gamepad_bus(std::shared_ptr<GamepadBus> bus);

}  // namespace platform
