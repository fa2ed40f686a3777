#pragma once
// The state of a remote gamepad as its 12-byte UDP report carries it, little-endian, in the
// field layout of the Xbox 360 controller report.

#include <cstdint>
#include <optional>
#include <span>

namespace app::common::data {

struct GamepadRemoteData {
  std::uint16_t buttons = 0;  // the XInput button word
  std::uint8_t leftTrigger = 0;
  std::uint8_t rightTrigger = 0;
  std::int16_t thumbLX = 0;
  std::int16_t thumbLY = 0;
  std::int16_t thumbRX = 0;
  std::int16_t thumbRY = 0;

  /// The report in the first 12 bytes, values unchanged; none for a shorter datagram.
  static std::optional<GamepadRemoteData> decode(std::span<const std::uint8_t> bytes);

  bool operator==(const GamepadRemoteData&) const = default;
};

}  // namespace app::common::data
