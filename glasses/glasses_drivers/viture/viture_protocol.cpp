#include "glasses/glasses_drivers/viture/viture_protocol.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "glasses/glasses_drivers/utf8_text.h"
#include "glasses/glasses_drivers/wire.h"

namespace glasses_drivers::viture {
namespace {

constexpr Crc16Table make_table() {
  Crc16Table table{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint16_t crc = static_cast<std::uint16_t>(i << 8);
    for (int bit = 0; bit < 8; ++bit) {
      crc = static_cast<std::uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    table[i] = crc;
  }
  return table;
}

constexpr Crc16Table kTable = make_table();
constexpr float kDegToRad = 0.017453292f;

void put_le16(std::span<std::uint8_t> b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

float be_f32(std::span<const std::uint8_t> b, std::size_t at) {
  const std::uint32_t bits = std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 |
                             std::uint32_t{b[at + 2]} << 8 | std::uint32_t{b[at + 3]};
  return std::bit_cast<float>(bits);
}

float le_f32(std::span<const std::uint8_t> b, std::size_t at) {
  return std::bit_cast<float>(wire::le_u32(b, at));
}

std::uint16_t byte_sum(std::span<const std::uint8_t> bytes) {
  std::uint16_t sum = 0;
  for (auto b : bytes) sum = static_cast<std::uint16_t>(sum + b);
  return sum;
}

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

}  // namespace

const Crc16Table& crc16_xmodem_table() { return kTable; }

std::uint16_t crc16(const Crc16Table& table, std::span<const std::uint8_t> bytes) {
  std::uint16_t crc = 0;
  for (auto b : bytes) {
    crc = static_cast<std::uint16_t>((crc << 8) ^ table[((crc >> 8) ^ b) & 0xFF]);
  }
  return crc;
}

std::vector<std::uint8_t> build_gen1_packet(const Crc16Table& table, std::uint16_t command,
                                            std::span<const std::uint8_t> payload) {
  std::vector<std::uint8_t> report(kReportSize, 0);
  auto packet = std::span(report).subspan(1);
  packet[0] = 0xFF;
  packet[1] = 0xFE;
  put_le16(packet, 14, command);
  const std::size_t n = std::min(payload.size(), kGen1MaxPayload);
  std::copy_n(payload.begin(), n, packet.begin() + 18);
  const auto length = static_cast<std::uint16_t>(12 + n);
  put_le16(packet, 4, length);
  put_le16(packet, 2, crc16(table, packet.subspan(4, length + 2)));
  return report;
}

std::optional<Gen1Packet> parse_gen1_packet(std::span<const std::uint8_t> received) {
  if (received.size() < 18) return std::nullopt;
  const std::uint16_t length = wire::le_u16(received, 4);
  if (length < 12 || std::size_t{length} + 6 > received.size()) return std::nullopt;
  Gen1Packet packet;
  packet.crc_ok = crc16(kTable, received.subspan(4, length + 2)) == wire::le_u16(received, 2);
  const std::size_t payload = length - 12;
  if (payload > kGen1MaxPayload || 18 + payload > received.size()) return std::nullopt;
  packet.payload.assign(received.begin() + 18, received.begin() + 18 + payload);
  packet.command = wire::le_u16(received, 14);
  return packet;
}

std::vector<std::uint8_t> build_gen2_packet(std::uint16_t command,
                                            std::span<const std::uint8_t> payload) {
  std::vector<std::uint8_t> packet;
  packet.reserve(8 + payload.size());
  wire::put_u16(packet, 0x0010);
  wire::put_u16(packet, command);
  wire::put_u16(packet, static_cast<std::uint16_t>(payload.size()));
  wire::put_u16(packet, byte_sum(payload));
  packet.insert(packet.end(), payload.begin(), payload.end());
  return packet;
}

std::vector<std::uint8_t> gen2_report(std::uint16_t command,
                                      std::span<const std::uint8_t> payload) {
  const auto packet = build_gen2_packet(command, payload);
  std::vector<std::uint8_t> report(kReportSize, 0);
  std::copy_n(packet.begin(), std::min(packet.size(), kPacketSize), report.begin() + 1);
  return report;
}

std::optional<Gen2Packet> parse_gen2_packet(std::span<const std::uint8_t> received) {
  if (received.size() < 8 || wire::le_u16(received, 0) != 0x0010) return std::nullopt;
  const std::size_t length = wire::le_u16(received, 4);
  if (8 + length > received.size()) return std::nullopt;
  const auto payload = received.subspan(8, length);
  if (byte_sum(payload) != wire::le_u16(received, 6)) return std::nullopt;
  return Gen2Packet{wire::le_u16(received, 2), payload};
}

std::optional<glasses_event::Quat> decode_gen1_imu(std::span<const std::uint8_t> payload) {
  if (payload.size() < 12) return std::nullopt;
  const float e0 = be_f32(payload, 0), e1 = be_f32(payload, 4), e2 = be_f32(payload, 8);
  const auto plausible = [](float e) { return !std::isnan(e) && std::fabs(e) <= 360.0f; };
  if (plausible(e0) && plausible(e1) && plausible(e2)) {
    const float a = -e0 * kDegToRad / 2, b = -e1 * kDegToRad / 2, c = e2 * kDegToRad / 2;
    const float ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b);
    const float cc = std::cos(c), sc = std::sin(c);
    glasses_event::Quat q;
    q.w = ca * cb * cc - sa * sb * sc;
    q.x = ca * sb * cc - sa * cb * sc;
    q.y = ca * cb * sc + sa * sb * cc;
    q.z = ca * sb * sc + sa * cb * cc;
    const float square = q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z;
    const float norm = std::sqrt(square);
    if (!(square >= 0.0f) || !(norm >= 0.001f)) return glasses_event::Quat{};
    q.w /= norm, q.x /= norm, q.y /= norm, q.z /= norm;
    return q;
  }
  if (payload.size() < 36) return std::nullopt;
  const float w = be_f32(payload, 20), x = be_f32(payload, 24), y = be_f32(payload, 28),
              z = be_f32(payload, 32);
  const float square = w * w + x * x + y * y + z * z;
  if (!(std::fabs(w) <= 1.05f) || !(square > 0.85f && square < 1.15f)) return std::nullopt;
  return glasses_event::Quat{w, x, -y, -z, std::nullopt};
}

std::optional<glasses_event::Quat> decode_gen2_imu(const Gen2Packet& packet) {
  if (packet.command != kGen2ImuReport || packet.payload.size() < 24) return std::nullopt;
  glasses_event::Quat q{le_f32(packet.payload, 8), le_f32(packet.payload, 12),
                        le_f32(packet.payload, 16), le_f32(packet.payload, 20), std::nullopt};
  if (!std::isfinite(q.w) || !std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z)) {
    return std::nullopt;
  }
  return q;
}

std::optional<std::string> decode_gen2_serial(std::span<const std::uint8_t> received) {
  if (received.size() < 8) return std::nullopt;
  auto packet = parse_gen2_packet(received);
  if (!packet || packet->command != kGen2SerialAnswer || packet->payload.empty() ||
      packet->payload[0] != 0) {
    return std::nullopt;
  }
  const auto bytes = packet->payload.subspan(1);
  if (!valid_utf8(bytes)) return std::nullopt;
  std::string text(bytes.begin(), bytes.end());
  const auto trim = [&](auto drop) {
    while (!text.empty() && drop(text.front())) text.erase(text.begin());
    while (!text.empty() && drop(text.back())) text.pop_back();
  };
  trim([](char c) { return c == '\0'; });
  trim(is_space);
  if (text.empty()) return std::nullopt;
  return text;
}

}  // namespace glasses_drivers::viture
