#include "app/common/data/gamepad_remote_data.h"

namespace app::common::data {
namespace {

constexpr std::size_t kReportSize = 12;

std::uint16_t read_u16_le(const std::uint8_t* in) {
  return static_cast<std::uint16_t>(in[0] | (in[1] << 8));
}

std::int16_t read_i16_le(const std::uint8_t* in) {
  return static_cast<std::int16_t>(read_u16_le(in));
}

}  // namespace

std::optional<GamepadRemoteData> GamepadRemoteData::decode(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kReportSize) return std::nullopt;
  const std::uint8_t* b = bytes.data();
  return GamepadRemoteData{
      .buttons = read_u16_le(b),
      .leftTrigger = b[2],
      .rightTrigger = b[3],
      .thumbLX = read_i16_le(b + 4),
      .thumbLY = read_i16_le(b + 6),
      .thumbRX = read_i16_le(b + 8),
      .thumbRY = read_i16_le(b + 10),
  };
}

}  // namespace app::common::data
