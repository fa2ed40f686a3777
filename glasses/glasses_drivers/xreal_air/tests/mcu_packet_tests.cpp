// XREAL Air framing and IMU decoding, byte for byte.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "glasses/glasses_drivers/tests/test_support.h"
#include "glasses/glasses_drivers/xreal_air/imu_device.h"
#include "glasses/glasses_drivers/xreal_air/mcu_packet.h"

namespace glasses_drivers::xreal_air {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::uint32_t le32(const std::uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

TEST(XrealAirPackets, crc_is_the_standard_one) {
  const std::string check = "123456789";
  EXPECT_EQ(mcu_crc32({reinterpret_cast<const std::uint8_t*>(check.data()), check.size()}),
            0xCBF43926u);
}

TEST(XrealAirPackets, mcu_packet_layout) {
  const auto serial = mcu_packet(0x15, {});
  const Bytes head(serial.begin(), serial.begin() + 23);
  EXPECT_EQ(Bytes(head.begin() + 6, head.end()),
            (Bytes{0x11, 0x00, 0x37, 0x13, 0, 0, 0, 0, 0, 0, 0x15, 0x00, 0, 0, 0, 0, 0}));
  EXPECT_EQ(serial[0], 0x00);
  EXPECT_EQ(serial[1], 0xFD);
  EXPECT_EQ(le32(&serial[2]), mcu_crc32({serial.data() + 6, 17}));
  for (std::size_t i = 23; i < serial.size(); ++i) EXPECT_EQ(serial[i], 0) << i;

  const std::array<std::uint8_t, 8> time{1, 2, 3, 4, 5, 6, 7, 8};
  const auto sync = mcu_packet(0x1A, time);
  EXPECT_EQ(sync[6], 25);
  EXPECT_EQ(le32(&sync[2]), mcu_crc32({sync.data() + 6, 25}));
  EXPECT_EQ(Bytes(sync.begin() + 23, sync.begin() + 31), Bytes(time.begin(), time.end()));
}

TEST(XrealAirPackets, host_time_packets_differ_only_in_time_and_crc) {
  const auto a = host_time_packet(1'700'000'000'000'000'000ull);
  const auto b = host_time_packet(1'700'000'000'100'000'000ull);
  EXPECT_EQ(a[16], 0x1A);
  EXPECT_EQ(a[6], 25);
  for (std::size_t i = 0; i < a.size(); ++i) {
    const bool differs_may = (i >= 2 && i <= 5) || (i >= 23 && i <= 30);
    if (!differs_may) {
      EXPECT_EQ(a[i], b[i]) << i;
    }
  }
  std::uint64_t t = 0;
  for (int i = 7; i >= 0; --i) t = (t << 8) | a[23 + i];
  EXPECT_EQ(t, 1'700'000'000'000'000'000ull);
}

TEST(XrealAirPackets, imu_packet_layout_and_answer_bounds) {
  const std::array<std::uint8_t, 1> on{1};
  const auto packet = imu_packet(0x19, on);
  EXPECT_EQ(
      Bytes(packet.begin(), packet.begin() + 10),
      (Bytes{0x00, 0xAA, packet[2], packet[3], packet[4], packet[5], 0x04, 0x00, 0x19, 0x01}));
  EXPECT_EQ(le32(&packet[2]), mcu_crc32({packet.data() + 6, 4}));

  Bytes answer(packet.begin() + 1, packet.end());
  EXPECT_EQ(parse_imu_answer(answer), Bytes{0x01});
  answer[5] = 2;  // length below the header
  EXPECT_FALSE(parse_imu_answer(answer));
  answer[5] = 60;  // data past the packet
  EXPECT_FALSE(parse_imu_answer(answer));
}

TEST(XrealAirPackets, mcu_answer_length_is_bounded) {
  const std::array<std::uint8_t, 3> data{7, 8, 9};
  const auto packet = mcu_packet(0x07, data);
  Bytes answer(packet.begin() + 1, packet.end());
  auto parsed = parse_mcu_answer(answer);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->command, 0x07);
  EXPECT_EQ(parsed->data, (Bytes{7, 8, 9}));

  struct Case {
    std::uint16_t length;
    std::size_t received;
  };
  for (const Case c : {Case{16, 64}, Case{0, 64}, Case{60, 64}, Case{0xFFFF, 64}, Case{20, 24}}) {
    Bytes bad = answer;
    bad[5] = static_cast<std::uint8_t>(c.length);
    bad[6] = static_cast<std::uint8_t>(c.length >> 8);
    bad.resize(c.received);
    EXPECT_FALSE(parse_mcu_answer(bad)) << c.length << " in " << c.received;
  }
}

// A 64-byte report with the sample block at `n` + 4.
Bytes imu_report(std::size_t n, std::uint64_t device_time, std::uint16_t gyro_mult,
                 std::uint32_t gyro_div, std::array<std::int32_t, 3> gyro, std::uint16_t acc_mult,
                 std::uint32_t acc_div, std::array<std::int32_t, 3> acc) {
  Bytes r(64, 0);
  if (n == 1) r[0] = 0x55;
  r[n] = 0x01;
  r[n + 1] = 0x02;
  std::size_t at = n + 4;
  auto put = [&](std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) r[at++] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  put(device_time, 8);
  put(gyro_mult, 2);
  put(gyro_div, 4);
  for (auto g : gyro) put(static_cast<std::uint32_t>(g), 3);
  put(acc_mult, 2);
  put(acc_div, 4);
  for (auto a : acc) put(static_cast<std::uint32_t>(a), 3);
  return r;
}

TEST(XrealAirImuDecode, scales_samples_and_adds_swapped_biases) {
  ImuCalibration none;
  // Divisor 0 stands for 10000; 0x800000 is the most negative 24-bit sample.
  auto report = imu_report(0, 123'456'789, 1, 0, {10000, -8388608, 0}, 1, 1000, {1000, 0, -2000});
  auto event = decode_imu_report(none, report, 0);
  ASSERT_TRUE(event);
  const auto& s = std::get<glasses_event::AccGyro>(*event);
  EXPECT_EQ(s.timestamp, 123'456u);
  EXPECT_FLOAT_EQ(s.gyroscope[0], 0.017453292f);
  EXPECT_FLOAT_EQ(s.gyroscope[1], -8388608.0f / 10000.0f * 0.017453292f);
  EXPECT_FLOAT_EQ(s.gyroscope[2], 0.0f);
  EXPECT_FLOAT_EQ(s.accelerometer[0], 9.81f);
  EXPECT_FLOAT_EQ(s.accelerometer[2], -19.62f);
  EXPECT_FALSE(s.magnetometer);
  EXPECT_FALSE(s.position);

  ImuCalibration biased;
  biased.gyro_bias = {1, 2, 3};
  biased.accel_bias = {4, 5, 6};
  auto zero = imu_report(1, 0, 1, 1, {0, 0, 0}, 1, 1, {0, 0, 0});
  auto with_bias = decode_imu_report(biased, zero, 1);
  ASSERT_TRUE(with_bias);
  const auto& b = std::get<glasses_event::AccGyro>(*with_bias);
  EXPECT_EQ(b.gyroscope, (Vec3{1, 3, 2}));
  EXPECT_EQ(b.accelerometer, (Vec3{4, 6, 5}));
}

TEST(XrealAirImuDecode, short_report_is_an_error) {
  Bytes report(41, 0);
  auto event = decode_imu_report({}, report, 0);
  ASSERT_FALSE(event);
  EXPECT_EQ(event.error(), DriverError::io("failed to fill whole buffer"));
}

nlohmann::json full_config() {
  return nlohmann::json::parse(R"({
    "display": {
      "resolution": [1920.7, 1080],
      "target_p_left_display": [0.032, 0, 0], "target_q_left_display": [0, 0, 0, 2],
      "k_left_display": [1, 2, 3, 4, 5, 6, 7, 8],
      "target_p_right_display": [-0.030, 0, 0], "target_q_right_display": [0, 0, 1, 0],
      "k_right_display": [1, 2, 3, 4, 5, 6, 7, 8, 9]
    },
    "IMU": {"device_1": {"accel_bias": [0.1, 0.2, 0.3], "gyro_bias": [1, "x", 3]}}
  })");
}

TEST(XrealAirImuConfig, reads_display_calibration_and_biases) {
  auto c = load_imu_config(full_config());
  ASSERT_TRUE(c.display);
  const auto& [left, right] = *c.display;
  EXPECT_EQ(left.resolution, (std::array<std::uint32_t, 2>{1920, 1080}));
  EXPECT_EQ(left.rotation, (std::array<double, 4>{0, 0, 0, 1}));
  EXPECT_NEAR(left.position[0], 0.031, 1e-12);
  EXPECT_NEAR(right.position[0], -0.031, 1e-12);
  // Eight elements: identity for that eye only.
  EXPECT_EQ(left.k[0], (std::array<double, 3>{1, 0, 0}));
  EXPECT_EQ(left.k[2], (std::array<double, 3>{0, 0, 1}));
  EXPECT_EQ(right.k[1], (std::array<double, 3>{4, 5, 6}));
  EXPECT_EQ(c.accel_bias, (Vec3{0.1f, 0.2f, 0.3f}));
  EXPECT_EQ(c.gyro_bias, (Vec3{1, 0, 3}));
}

TEST(XrealAirImuConfig, missing_or_malformed_parts_fall_back) {
  struct Case {
    const char* what;
    std::function<void(nlohmann::json&)> change;
    bool display;
    const char* warning;  // nullptr: the biases are read
  };
  const std::vector<Case> cases = {
      {"IMU null", [](auto& j) { j["IMU"] = nullptr; }, true,
       "XrealAir IMU: configuration not found, using default biases"},
      {"IMU not an object", [](auto& j) { j["IMU"] = 3; }, true,
       "XrealAir IMU: configuration not found, using default biases"},
      {"device_1 missing", [](auto& j) { j["IMU"].erase("device_1"); }, true,
       "XrealAir IMU: device configuration not found, using default biases"},
      {"resolution text", [](auto& j) { j["display"]["resolution"][0] = "1920"; }, false, nullptr},
      {"resolution short", [](auto& j) { j["display"]["resolution"] = {1920}; }, false, nullptr},
      {"display key null", [](auto& j) { j["display"]["k_right_display"] = nullptr; }, false,
       nullptr},
      {"zero rotation",
       [](auto& j) {
         j["display"]["target_q_right_display"] = {0, 0, 0, 0};
       },
       false, nullptr},
      {"short position", [](auto& j) { j["display"]["target_p_left_display"] = {0.1}; }, false,
       nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test_support::LogCapture log({"glasses_drivers::xreal_air::imu_device"});
    auto config = full_config();
    c.change(config);
    auto loaded = load_imu_config(config);
    EXPECT_EQ(loaded.display.has_value(), c.display);
    if (c.warning != nullptr) {
      EXPECT_EQ(loaded.accel_bias, (Vec3{}));
      EXPECT_EQ(loaded.gyro_bias, (Vec3{}));
      EXPECT_EQ(log.lines_by_logger().at(0),
                std::string("glasses_drivers::xreal_air::imu_device|warning|") + c.warning);
    } else {
      EXPECT_EQ(loaded.accel_bias, (Vec3{0.1f, 0.2f, 0.3f}));
    }
  }
  auto negative = full_config();
  negative["display"]["resolution"] = {-5, 1080};
  EXPECT_EQ(load_imu_config(negative).display->first.resolution[0], 0u);
}

TEST(XrealAirImuConfig, logs_biases_as_nested_list) {
  test_support::LogCapture log({"glasses_drivers::xreal_air::imu_device"});
  auto config = full_config();
  config["IMU"]["device_1"]["gyro_bias"] = {1, 2, 3};
  config["IMU"]["device_1"]["accel_bias"] = {0.5, 0, -1};
  load_imu_config(config);
  const auto lines = log.lines_by_logger();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0],
            "glasses_drivers::xreal_air::imu_device|debug|XrealAir IMU: accelerometer "
            "bias: [[0.5, 0, -1]]");
  EXPECT_EQ(lines[1],
            "glasses_drivers::xreal_air::imu_device|debug|XrealAir IMU: gyro bias: "
            "[[1, 2, 3]]");
}

}  // namespace
}  // namespace glasses_drivers::xreal_air
