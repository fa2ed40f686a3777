#include "glasses/glasses_drivers/xreal_air/mcu_packet.h"

#include <algorithm>

namespace glasses_drivers::xreal_air {
namespace {

constexpr std::uint8_t kMcuStart = 0xFD;
constexpr std::uint8_t kImuStart = 0xAA;
constexpr std::size_t kMcuHeader = 17;  // offsets 5..21 counted by the length field
constexpr std::size_t kImuHeader = 3;

constexpr std::array<std::uint32_t, 256> make_crc_table() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[i] = c;
  }
  return table;
}
constexpr auto kCrcTable = make_crc_table();

void put_le(std::uint8_t* at, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint16_t le16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

// Fills the checksum of a packet whose length field is already in place.
void seal(OutputReport& report, std::size_t length) {
  std::uint8_t* packet = report.data() + 1;
  put_le(packet + 1, mcu_crc32({packet + 5, length}), 4);
}

}  // namespace

std::uint32_t mcu_crc32(std::span<const std::uint8_t> bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::uint8_t b : bytes) crc = kCrcTable[(crc ^ b) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

OutputReport mcu_packet(std::uint16_t command, std::span<const std::uint8_t> data) {
  OutputReport report{};
  std::uint8_t* packet = report.data() + 1;
  const std::size_t n = std::min(data.size(), kMcuMaxData);
  const std::size_t length = kMcuHeader + n;
  packet[0] = kMcuStart;
  put_le(packet + 5, length, 2);
  put_le(packet + 7, 0x1337, 8);
  put_le(packet + 15, command, 2);
  std::copy_n(data.begin(), n, packet + 22);
  seal(report, length);
  return report;
}

OutputReport imu_packet(std::uint8_t command, std::span<const std::uint8_t> data) {
  OutputReport report{};
  std::uint8_t* packet = report.data() + 1;
  const std::size_t n = std::min(data.size(), kImuMaxData);
  const std::size_t length = kImuHeader + n;
  packet[0] = kImuStart;
  put_le(packet + 5, length, 2);
  packet[7] = command;
  std::copy_n(data.begin(), n, packet + 8);
  seal(report, length);
  return report;
}

std::optional<McuAnswer> parse_mcu_answer(std::span<const std::uint8_t> received) {
  if (received.size() < 22 || received[0] != kMcuStart) return std::nullopt;
  const std::size_t length = le16(received, 5);
  // The length comes from the device: keep the data inside the 64-byte packet and the read.
  if (length < kMcuHeader || length > kMcuHeader + kMcuMaxData) return std::nullopt;
  if (received.size() < 5 + length) return std::nullopt;
  McuAnswer answer;
  answer.command = le16(received, 15);
  answer.data.assign(received.begin() + 22, received.begin() + 5 + length);
  return answer;
}

std::optional<std::vector<std::uint8_t>> parse_imu_answer(std::span<const std::uint8_t> received) {
  if (received.size() < 8 || received[0] != kImuStart) return std::nullopt;
  const std::size_t length = le16(received, 5);
  if (length < kImuHeader || length > kImuHeader + kImuMaxData) return std::nullopt;
  if (received.size() < 5 + length) return std::nullopt;
  return std::vector<std::uint8_t>(received.begin() + 8, received.begin() + 5 + length);
}

OutputReport host_time_packet(std::uint64_t unix_nanos) {
  std::array<std::uint8_t, 8> time{};
  put_le(time.data(), unix_nanos, 8);
  return mcu_packet(0x1A, time);
}

}  // namespace glasses_drivers::xreal_air
