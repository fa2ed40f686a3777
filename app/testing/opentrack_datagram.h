#pragma once
// An OpenTrack pose datagram as the renderer's udp mode sends it, for tests that feed a pose
// listener: x, y, z (cm), yaw, pitch, roll (degrees) as little-endian doubles, cut or padded to
// `size` bytes.

#include <QByteArray>

#include <array>
#include <bit>
#include <cstdint>

namespace app::testing {

inline QByteArray opentrack_datagram(const std::array<double, 6>& values, int size = 48) {
  QByteArray bytes(size, '\0');
  for (int i = 0; i < 6 && 8 * i + 8 <= size; ++i) {
    const auto bits = std::bit_cast<std::uint64_t>(values[i]);
    for (int b = 0; b < 8; ++b) bytes[8 * i + b] = static_cast<char>((bits >> (8 * b)) & 0xFF);
  }
  return bytes;
}

}  // namespace app::testing
