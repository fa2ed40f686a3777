#include "app/common/data/gamepad_remote_data.h"
#include "app/common/data/opentrack_imu.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "shared/ar_driver_utils/opentrack_pose.h"

namespace app::common::data {
namespace {

constexpr double kPi = 3.14159265358979323846;

std::vector<std::uint8_t> datagram(const std::array<double, 6>& values, std::size_t size = 48) {
  std::vector<std::uint8_t> bytes(size, 0xAB);
  for (std::size_t i = 0; i < 6 && 8 * i + 8 <= size; ++i) {
    const auto bits = std::bit_cast<std::uint64_t>(values[i]);
    for (int b = 0; b < 8; ++b) bytes[8 * i + b] = static_cast<std::uint8_t>(bits >> (8 * b));
  }
  return bytes;
}

glm::quat axis_angle(double degrees, glm::vec3 axis) {
  return glm::angleAxis(static_cast<float>(degrees * kPi / 180.0), axis);
}

void expect_quat_near(const glm::quat& actual, const glm::quat& expected, float tolerance = 1e-6f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
  EXPECT_NEAR(actual.w, expected.w, tolerance);
}

TEST(OpenTrackPose, a_short_datagram_is_the_identity_pose) {
  const auto pose = OpenTrackPose::parse(datagram({100, 100, 100, 90, 30, 20}, 47));
  expect_quat_near(pose.orientation, glm::quat(1, 0, 0, 0), 0.0f);
  EXPECT_EQ(pose.xMeters, 0.0);
  EXPECT_EQ(pose.yMeters, 0.0);
  EXPECT_EQ(pose.zMeters, 0.0);
  EXPECT_EQ(pose.yawDegrees, 0.0);
  EXPECT_EQ(pose.pitchDegrees, 0.0);
  EXPECT_EQ(pose.rollDegrees, 0.0);
  EXPECT_FALSE(pose.hasPosition());
}

TEST(OpenTrackPose, position_and_angles_follow_the_sign_and_unit_rules) {
  const auto pose = OpenTrackPose::parse(datagram({100, -250, 30, 10, 20, -5}));
  EXPECT_DOUBLE_EQ(pose.xMeters, -1.0);
  EXPECT_DOUBLE_EQ(pose.yMeters, 2.5);
  EXPECT_DOUBLE_EQ(pose.zMeters, 0.3);
  EXPECT_EQ(pose.yawDegrees, -10.0);
  EXPECT_EQ(pose.pitchDegrees, 20.0);
  EXPECT_EQ(pose.rollDegrees, -5.0);
}

TEST(OpenTrackPose, position_alone_keeps_the_identity_orientation) {
  const auto pose = OpenTrackPose::parse(datagram({100, 0, 0, 0, 0, 0}));
  EXPECT_DOUBLE_EQ(pose.xMeters, -1.0);
  expect_quat_near(pose.orientation, glm::quat(1, 0, 0, 0), 0.0f);
  EXPECT_TRUE(pose.hasPosition());
}

TEST(OpenTrackPose, has_position_only_beyond_five_centimetres) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    std::array<double, 3> cm;
    bool expected;
  };
  const Case cases[] = {
      {{4, 4, 4}, false}, {{-4, -4, -4}, false}, {{6, 0, 0}, true},    {{0, -6, 0}, true},
      {{0, 0, 6}, true},  {{5, 5, 5}, false},    {{nan, 0, 0}, false}, {{nan, 0, 7}, true},
  };
  for (const auto& c : cases) {
    const auto pose = OpenTrackPose::parse(datagram({c.cm[0], c.cm[1], c.cm[2], 0, 0, 0}));
    EXPECT_EQ(pose.hasPosition(), c.expected) << c.cm[0] << " " << c.cm[1] << " " << c.cm[2];
  }
}

TEST(OpenTrackPose, yaw_turns_the_other_way_about_y) {
  const auto pose = OpenTrackPose::parse(datagram({0, 0, 0, 90, 0, 0}));
  expect_quat_near(pose.orientation, glm::quat(0.7071068f, 0.0f, -0.7071068f, 0.0f));
}

TEST(OpenTrackPose, roll_is_applied_before_pitch) {
  const auto pose = OpenTrackPose::parse(datagram({0, 0, 0, 0, 30, 20}));
  const glm::quat pitch = axis_angle(30, {1, 0, 0});
  const glm::quat roll = axis_angle(20, {0, 0, 1});
  expect_quat_near(pose.orientation, pitch * roll);
  const glm::quat other_order = roll * pitch;
  EXPECT_GT(
      std::abs(pose.orientation.x * other_order.x + pose.orientation.y * other_order.y +
               pose.orientation.z * other_order.z + pose.orientation.w * other_order.w - 1.0f),
      1e-4f);
}

TEST(OpenTrackPose, a_longer_datagram_is_read_from_its_first_48_bytes) {
  auto bytes = datagram({0, 0, 0, 90, 0, 0});
  bytes.resize(64, 0x7F);
  const auto pose = OpenTrackPose::parse(bytes);
  EXPECT_EQ(pose.yawDegrees, -90.0);
}

TEST(OpenTrackPose, reads_back_what_the_renderer_sends) {
  struct Case {
    glm::quat orientation;
    std::optional<glm::vec3> position;
  };
  const Case cases[] = {
      {glm::quat(1, 0, 0, 0), std::nullopt},
      {axis_angle(35, {0, 1, 0}), glm::vec3(0.2f, -0.1f, 0.4f)},
      {axis_angle(-60, {0, 1, 0}) * axis_angle(25, {1, 0, 0}) * axis_angle(10, {0, 0, 1}),
       glm::vec3(-1.5f, 0.0f, 0.02f)},
      {glm::normalize(glm::quat(0.3f, -0.5f, 0.7f, 0.2f)), glm::vec3(0, 0, 0)},
  };
  for (const auto& c : cases) {
    const auto bytes = ar_driver_utils::opentrack_pose_from_quat(c.orientation, c.position);
    const auto pose = OpenTrackPose::parse(bytes);
    // q and -q are one rotation.
    const float sign = glm::dot(pose.orientation, c.orientation) < 0.0f ? -1.0f : 1.0f;
    expect_quat_near(sign * pose.orientation, c.orientation, 2e-5f);
    const glm::vec3 position = c.position.value_or(glm::vec3(0));
    EXPECT_NEAR(pose.xMeters, position.x, 1e-5);
    EXPECT_NEAR(pose.yMeters, position.y, 1e-5);
    EXPECT_NEAR(pose.zMeters, position.z, 1e-5);
  }
}

TEST(GamepadRemoteData, decodes_every_field_little_endian_with_its_sign) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    std::optional<GamepadRemoteData> expected;
  };
  const Case cases[] = {
      {{0x01, 0x10, 0x00, 0xFF, 0x00, 0x80, 0xFF, 0x7F, 0xFF, 0xFF, 0x01, 0x00},
       GamepadRemoteData{0x1001, 0, 255, -32768, 32767, -1, 1}},
      {{0xFF, 0xFF, 0x80, 0x7F, 0x34, 0x12, 0xCC, 0xED, 0x00, 0x00, 0x00, 0x00},
       GamepadRemoteData{65535, 128, 127, 0x1234, -0x1234, 0, 0}},
      // A longer datagram is read from its first 12 bytes.
      {{0x00, 0x02, 0x01, 0x02, 0x03, 0x00, 0x04, 0x00, 0x05, 0x00, 0x06, 0x00, 0xAA, 0xBB},
       GamepadRemoteData{0x0200, 1, 2, 3, 4, 5, 6}},
      {{0x00, 0x02, 0x01, 0x02, 0x03, 0x00, 0x04, 0x00, 0x05, 0x00, 0x06}, std::nullopt},
      {{}, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GamepadRemoteData::decode(c.bytes), c.expected) << c.bytes.size() << " bytes";
  }
}

}  // namespace
}  // namespace app::common::data
