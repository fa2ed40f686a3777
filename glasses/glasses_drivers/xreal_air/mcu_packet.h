#pragma once
// The two framings XREAL Air glasses speak on their HID interfaces: MCU packets (0xFD) on the
// microcontroller interface and IMU packets (0xAA) on the motion-sensor interface. Pure bytes.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace glasses_drivers::xreal_air {

inline constexpr std::size_t kPacketSize = 64;
/// Report id 0 followed by the 64 packet bytes.
using OutputReport = std::array<std::uint8_t, kPacketSize + 1>;

inline constexpr std::size_t kMcuMaxData = 42;
inline constexpr std::size_t kImuMaxData = 56;

/// IEEE 802.3 CRC-32 (the zlib one).
std::uint32_t mcu_crc32(std::span<const std::uint8_t> bytes);

/// The MCU packet of `command` with `data` (at most 42 bytes; longer data is cut).
OutputReport mcu_packet(std::uint16_t command, std::span<const std::uint8_t> data);
/// The IMU packet of `command` with `data` (at most 56 bytes; longer data is cut).
OutputReport imu_packet(std::uint8_t command, std::span<const std::uint8_t> data);

/// An MCU answer as far as the driver reads it.
struct McuAnswer {
  std::uint16_t command = 0;
  std::vector<std::uint8_t> data;
};

/// The answer in the first `received` bytes of a read; none when it is not a whole MCU packet
/// (start byte other than 0xFD, a length outside 17..=59, or fewer bytes than the length says).
std::optional<McuAnswer> parse_mcu_answer(std::span<const std::uint8_t> received);

/// The data of an IMU answer; none unless it starts 0xAA, its length lies in 3..=59 and the
/// read holds all of it.
std::optional<std::vector<std::uint8_t>> parse_imu_answer(std::span<const std::uint8_t> received);

/// The time-sync packet (command 0x1A) carrying `unix_nanos`.
OutputReport host_time_packet(std::uint64_t unix_nanos);

}  // namespace glasses_drivers::xreal_air
