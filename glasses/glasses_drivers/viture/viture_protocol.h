#pragma once
// The HID framing of VITURE glasses without the maker's library. Gen1 glasses take 64-byte
// packets that begin FF FE and carry a CRC-16/XMODEM; Gen2 glasses take packets that begin
// 10 00 and carry a 16-bit byte sum. All fields are little-endian except the big-endian IMU
// floats of Gen1 reports. Pure byte work: no I/O, no state.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "glasses/glasses_drivers/glasses_event.h"

namespace glasses_drivers::viture {

using Crc16Table = std::array<std::uint16_t, 256>;

/// The table of CRC-16/XMODEM (polynomial 0x1021, most significant bit first).
const Crc16Table& crc16_xmodem_table();
std::uint16_t crc16(const Crc16Table& table, std::span<const std::uint8_t> bytes);

inline constexpr std::size_t kReportSize = 65;  // report id 0, then the packet
inline constexpr std::size_t kPacketSize = 64;
inline constexpr std::size_t kGen1MaxPayload = 46;

// Command ids.
inline constexpr std::uint16_t kGen1ImuCommand = 0x0015;
inline constexpr std::uint16_t kGen1StartCommand = 0x0018;
inline constexpr std::uint16_t kGen2ImuCommand = 0x0301;
inline constexpr std::uint16_t kGen2SerialCommand = 0x3002;
inline constexpr std::uint16_t kGen2SerialAnswer = 0x5002;
inline constexpr std::uint16_t kGen2ImuReport = 0x7308;

struct Gen1Packet {
  std::vector<std::uint8_t> payload;
  std::uint16_t command = 0;
  bool crc_ok = false;
};

/// A view into the receive buffer; valid while the buffer is.
struct Gen2Packet {
  std::uint16_t command = 0;
  std::span<const std::uint8_t> payload;
};

/// The 65-byte report: report id 0, then the Gen1 packet. A payload past 46 bytes is cut.
std::vector<std::uint8_t> build_gen1_packet(const Crc16Table& table, std::uint16_t command,
                                            std::span<const std::uint8_t> payload = {});
/// None for fewer than 18 bytes, a length under 12 or past the bytes received, or a payload
/// over 46 bytes. A CRC mismatch does not reject the packet; `crc_ok` tells.
std::optional<Gen1Packet> parse_gen1_packet(std::span<const std::uint8_t> received);

/// The bare packet of 8 + payload bytes.
std::vector<std::uint8_t> build_gen2_packet(std::uint16_t command,
                                            std::span<const std::uint8_t> payload = {});
/// The bare packet behind report id 0 in a zeroed 65-byte report; cut to 64 packet bytes.
std::vector<std::uint8_t> gen2_report(std::uint16_t command,
                                      std::span<const std::uint8_t> payload = {});
/// None for a wrong header, a length past the bytes received, or a wrong byte sum.
std::optional<Gen2Packet> parse_gen2_packet(std::span<const std::uint8_t> received);

/// The orientation of a Gen1 IMU report's payload: Euler angles in degrees (big-endian floats
/// at 0, 4, 8) when plausible, else a quaternion at 20..36; none when neither is.
std::optional<glasses_event::Quat> decode_gen1_imu(std::span<const std::uint8_t> payload);

/// The orientation of a Gen2 IMU report (0x7308, at least 24 payload bytes); none for any other
/// packet and for non-finite components, which would poison the fused orientation.
std::optional<glasses_event::Quat> decode_gen2_imu(const Gen2Packet& packet);

/// The serial text of a Gen2 answer: status 0, then UTF-8 stripped of NUL characters and then
/// of white space at both ends; none when anything does not hold or nothing is left.
std::optional<std::string> decode_gen2_serial(std::span<const std::uint8_t> received);

}  // namespace glasses_drivers::viture
