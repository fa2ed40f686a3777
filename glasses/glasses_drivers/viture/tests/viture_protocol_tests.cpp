// The VITURE HID framing: both packet forms byte for byte, their parsers' rejections, and the
// decoding of IMU reports into orientations.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "glasses/glasses_drivers/viture/viture_protocol.h"

namespace glasses_drivers::viture {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The packet bytes of a report, without the report id and the zero tail.
Bytes head(const Bytes& report, std::size_t n) {
  EXPECT_EQ(report.size(), 65u);
  EXPECT_EQ(report[0], 0);
  return Bytes(report.begin() + 1, report.begin() + 1 + n);
}

void put_be(Bytes& b, std::size_t at, float v) {
  const auto bits = std::bit_cast<std::uint32_t>(v);
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(bits >> (24 - 8 * i));
}

void put_le(Bytes& b, std::size_t at, float v) {
  const auto bits = std::bit_cast<std::uint32_t>(v);
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

TEST(VitureProtocol, gen1_commands_match_the_worked_packets) {
  const auto& t = crc16_xmodem_table();
  EXPECT_EQ(t[1], 0x1021);
  EXPECT_EQ(t[2], 0x2042);
  const Bytes on = {0x01}, off = {0x00};
  struct Case {
    std::uint16_t command;
    Bytes payload;
    Bytes packet;
  } cases[] = {
      {0x15, on, {0xFF, 0xFE, 0x27, 0x25, 0x0D, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x15, 0, 0, 0, 0x01}},
      {0x15, off, {0xFF, 0xFE, 0x06, 0x35, 0x0D, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x15, 0, 0, 0, 0x00}},
      {0x18, on, {0xFF, 0xFE, 0x5D, 0x04, 0x0D, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x18, 0, 0, 0, 0x01}},
  };
  for (const auto& c : cases) {
    const auto report = build_gen1_packet(t, c.command, c.payload);
    EXPECT_EQ(head(report, 19), c.packet);
    EXPECT_EQ(std::count(report.begin() + 20, report.end(), 0), 45);
  }
}

TEST(VitureProtocol, gen1_length_and_crc_span_follow_the_payload) {
  const auto& t = crc16_xmodem_table();
  const auto empty = build_gen1_packet(t, 0x42);
  EXPECT_EQ(empty[5], 12);
  EXPECT_EQ(crc16(t, std::span(empty).subspan(5, 14)), empty[3] | (empty[4] << 8));

  const auto long_one = build_gen1_packet(t, 0x42, Bytes(50, 0xAB));
  EXPECT_EQ(long_one[5], 58);
  EXPECT_EQ(std::count(long_one.begin(), long_one.end(), 0xAB), 46);

  auto parsed = parse_gen1_packet(std::span(long_one).subspan(1));
  ASSERT_TRUE(parsed);
  EXPECT_TRUE(parsed->crc_ok);
  EXPECT_EQ(parsed->command, 0x42);
  EXPECT_EQ(parsed->payload, Bytes(46, 0xAB));
}

TEST(VitureProtocol, gen1_parser_rejects_bad_lengths_but_only_flags_a_bad_crc) {
  const auto& t = crc16_xmodem_table();
  Bytes packet = head(build_gen1_packet(t, 0x7, Bytes{1, 2, 3}), 64);
  Bytes corrupt = packet;
  corrupt[2] ^= 0xFF;
  auto flagged = parse_gen1_packet(corrupt);
  ASSERT_TRUE(flagged);
  EXPECT_FALSE(flagged->crc_ok);
  EXPECT_EQ(flagged->payload, (Bytes{1, 2, 3}));

  EXPECT_FALSE(parse_gen1_packet(std::span(packet).first(17)));
  Bytes short_length = packet;
  short_length[4] = 11;
  EXPECT_FALSE(parse_gen1_packet(short_length));
  EXPECT_FALSE(parse_gen1_packet(std::span(packet).first(6 + 14)));  // length 15 ends at 21
  Bytes too_long = packet;
  too_long[4] = 12 + 47;
  EXPECT_FALSE(parse_gen1_packet(too_long));
}

TEST(VitureProtocol, gen2_packets_and_their_rejections) {
  EXPECT_EQ(build_gen2_packet(0x301, Bytes{1, 2}),
            (Bytes{0x10, 0x00, 0x01, 0x03, 0x02, 0x00, 0x03, 0x00, 0x01, 0x02}));
  EXPECT_EQ(build_gen2_packet(0x301, Bytes{0, 0}),
            (Bytes{0x10, 0x00, 0x01, 0x03, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00}));
  EXPECT_EQ(build_gen2_packet(0x3002), (Bytes{0x10, 0x00, 0x02, 0x30, 0, 0, 0, 0}));
  const auto report = gen2_report(0x301, Bytes(70, 1));
  EXPECT_EQ(report.size(), 65u);
  EXPECT_EQ(report[64], 1);  // cut to 64 packet bytes

  const Bytes good = build_gen2_packet(0x44, Bytes{5, 6});
  auto parsed = parse_gen2_packet(good);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->command, 0x44);
  EXPECT_EQ(Bytes(parsed->payload.begin(), parsed->payload.end()), (Bytes{5, 6}));
  EXPECT_TRUE(parse_gen2_packet(build_gen2_packet(0x44)));

  Bytes magic = good, sum = good, length = good;
  magic[1] = 0x01;
  sum[6] += 1;
  length[4] = 3;
  EXPECT_FALSE(parse_gen2_packet(magic));
  EXPECT_FALSE(parse_gen2_packet(sum));
  EXPECT_FALSE(parse_gen2_packet(length));
}

TEST(VitureProtocol, gen1_imu_euler_and_quaternion_forms) {
  Bytes euler(12, 0);
  auto identity = decode_gen1_imu(euler);
  ASSERT_TRUE(identity);
  EXPECT_FLOAT_EQ(identity->w, 1.0f);
  EXPECT_FLOAT_EQ(identity->z, 0.0f);

  put_be(euler, 0, 90.0f);  // -90 degrees about Z
  auto turned = decode_gen1_imu(euler);
  ASSERT_TRUE(turned);
  EXPECT_NEAR(turned->w, 0.7071f, 1e-4);
  EXPECT_NEAR(turned->z, -0.7071f, 1e-4);
  EXPECT_FALSE(turned->position);

  Bytes fallback(36, 0);
  put_be(fallback, 0, 400.0f);
  put_be(fallback, 20, 0.5f);
  put_be(fallback, 24, 0.5f);
  put_be(fallback, 28, 0.5f);
  put_be(fallback, 32, 0.5f);
  auto q = decode_gen1_imu(fallback);
  ASSERT_TRUE(q);
  EXPECT_EQ(*q, (glasses_event::Quat{0.5f, 0.5f, -0.5f, -0.5f, std::nullopt}));
  EXPECT_FALSE(decode_gen1_imu(std::span(fallback).first(16)));

  Bytes nan = fallback;
  put_be(nan, 4, std::numeric_limits<float>::quiet_NaN());
  put_be(nan, 0, 10.0f);
  auto not_euler = decode_gen1_imu(nan);  // the NaN sends it to the quaternion form
  ASSERT_TRUE(not_euler);
  EXPECT_FLOAT_EQ(not_euler->y, -0.5f);
  EXPECT_FALSE(decode_gen1_imu(Bytes(11, 0)));
}

TEST(VitureProtocol, gen2_imu_reports_and_serial_answers) {
  Bytes payload(24, 0);
  put_le(payload, 8, 0.5f);
  put_le(payload, 12, -0.5f);
  put_le(payload, 16, 0.25f);
  put_le(payload, 20, 2.0f);  // taken as it is: no normalisation
  const Bytes report = build_gen2_packet(0x7308, payload);
  auto q = decode_gen2_imu(*parse_gen2_packet(report));
  ASSERT_TRUE(q);
  EXPECT_EQ(*q, (glasses_event::Quat{0.5f, -0.5f, 0.25f, 2.0f, std::nullopt}));

  const Bytes short_one = build_gen2_packet(0x7308, Bytes(23, 0));
  EXPECT_FALSE(decode_gen2_imu(*parse_gen2_packet(short_one)));
  put_le(payload, 12, std::numeric_limits<float>::infinity());
  EXPECT_FALSE(decode_gen2_imu(*parse_gen2_packet(build_gen2_packet(0x7308, payload))));

  const auto answer = [](std::uint16_t id, Bytes p) { return build_gen2_packet(id, p); };
  const Bytes text = {0, ' ', ' ', 'A', 'B', 'C', '1', '2', '3', 0, 0};
  EXPECT_EQ(decode_gen2_serial(answer(0x5002, text)), std::string("ABC123"));
  Bytes status = text;
  status[0] = 1;
  EXPECT_EQ(decode_gen2_serial(answer(0x5002, status)), std::nullopt);
  EXPECT_EQ(decode_gen2_serial(answer(0x5003, text)), std::nullopt);
  Bytes bad_sum = answer(0x5002, text);
  bad_sum[6] ^= 1;
  EXPECT_EQ(decode_gen2_serial(bad_sum), std::nullopt);
  EXPECT_EQ(decode_gen2_serial(answer(0x5002, Bytes{0, 0xFF, 0xFE})), std::nullopt);
  EXPECT_EQ(decode_gen2_serial(answer(0x5002, Bytes{0, ' ', 0})), std::nullopt);
}

}  // namespace
}  // namespace glasses_drivers::viture
