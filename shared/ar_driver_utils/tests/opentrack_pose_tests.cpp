#include "shared/ar_driver_utils/opentrack_pose.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <vector>

namespace ar_driver_utils {
namespace {

constexpr float kPi = 3.14159265358979f;

float radians(float degrees) { return degrees * kPi / 180.0f; }

// glm's quaternion constructor takes w first.
glm::quat about_y(float rad) { return {std::cos(rad / 2), 0, std::sin(rad / 2), 0}; }
glm::quat about_x(float rad) { return {std::cos(rad / 2), std::sin(rad / 2), 0, 0}; }
glm::quat about_z(float rad) { return {std::cos(rad / 2), 0, 0, std::sin(rad / 2)}; }

OpenTrackValues values_of(const OpenTrackBytes& bytes) {
  return *opentrack_values_from_bytes(std::span<const std::uint8_t>(bytes));
}

std::vector<std::uint8_t> bytes_of(const OpenTrackValues& values) {
  std::vector<std::uint8_t> bytes;
  for (double v : values) {
    const auto bits = std::bit_cast<std::uint64_t>(v);
    for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
  }
  return bytes;
}

TEST(OpenTrackPoseFromQuat, writes_six_little_endian_doubles) {
  const auto bytes = opentrack_pose_from_quat(glm::quat(1, 0, 0, 0), glm::vec3(0.1f, 0.2f, 0.3f));
  // x = -10.0, y = -20.0 and z = 30.000001907348633, as 100 * 0.3f rounds at 32 bits; the
  // angles are zero.
  const OpenTrackBytes expected = {
      0, 0, 0, 0,    0, 0, 0x24, 0xC0,  //
      0, 0, 0, 0,    0, 0, 0x34, 0xC0,  //
      0, 0, 0, 0x20, 0, 0, 0x3E, 0x40,  //
  };
  for (std::size_t i = 0; i < 24; ++i) EXPECT_EQ(bytes[i], expected[i]) << "byte " << i;
  for (std::size_t i = 24; i < 48; ++i) {
    // Zero, perhaps negative zero: only the sign bit of each last byte may be set.
    EXPECT_EQ(bytes[i] & (i % 8 == 7 ? 0x7F : 0xFF), 0) << "byte " << i;
  }
}

TEST(OpenTrackPoseFromQuat, turns_rotations_into_yaw_pitch_roll) {
  struct Case {
    const char* what;
    glm::quat rotation;
    std::optional<glm::vec3> position;
    OpenTrackValues expected;
  };
  const Case cases[] = {
      {"nothing", glm::quat(1, 0, 0, 0), std::nullopt, {0, 0, 0, 0, 0, 0}},
      {"30 degrees about the vertical", about_y(radians(30)), std::nullopt, {0, 0, 0, -30, 0, 0}},
      {"20 degrees about X", about_x(radians(20)), std::nullopt, {0, 0, 0, 0, 20, 0}},
      {"10 degrees about Z", about_z(radians(10)), std::nullopt, {0, 0, 0, 0, 0, 10}},
      {"all three",
       about_y(radians(30)) * about_x(radians(20)) * about_z(radians(10)),
       glm::vec3(0.1f, 0.2f, 0.3f),
       {-10, -20, 30, -30, 20, 10}},
      {"pitch up 90: the turns merge into the yaw",
       about_y(0.3f) * about_x(radians(90)) * about_z(0.2f),
       std::nullopt,
       {0, 0, 0, -5.72958, 90, 0}},
      {"pitch down 90",
       about_y(0.3f) * about_x(radians(-90)) * about_z(0.2f),
       std::nullopt,
       {0, 0, 0, -28.64789, -90, 0}},
      {"a position without rotation",
       glm::quat(1, 0, 0, 0),
       glm::vec3(-1.5f, 0.0f, 2.25f),
       {150, 0, 225, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    const auto values = values_of(opentrack_pose_from_quat(c.rotation, c.position));
    for (std::size_t i = 0; i < 6; ++i) {
      EXPECT_NEAR(values[i], c.expected[i], 1e-3) << c.what << ", value " << i;
    }
  }
}

TEST(PoseFromOpenTrack, reads_the_six_values_back_as_position_and_quaternion) {
  const auto pose = pose_from_opentrack({-10, -20, 30, -30, 20, 10});
  const std::array<float, 7> expected = {0.1f, 0.2f, 0.3f, 0.95155f, 0.18931f, 0.23930f, 0.03813f};
  for (std::size_t i = 0; i < 7; ++i) EXPECT_NEAR(pose[i], expected[i], 1e-5f) << "value " << i;

  const auto rest = pose_from_opentrack({0, 0, 0, 0, 0, 0});
  EXPECT_EQ(rest, (std::array<float, 7>{-0.0f, -0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f}));
}

TEST(PoseFromOpenTrack, values_beyond_the_float_range_become_infinite) {
  const auto pose = pose_from_opentrack({1e300, -1e300, 1e41, 0, 0, 0});
  EXPECT_EQ(pose[0], -std::numeric_limits<float>::infinity());
  EXPECT_EQ(pose[1], std::numeric_limits<float>::infinity());
  EXPECT_EQ(pose[2], std::numeric_limits<float>::infinity());
  EXPECT_EQ(pose[3], 1.0f);
}

TEST(PoseFromOpenTrack, is_the_inverse_of_the_writer) {
  const glm::vec3 positions[] = {{0.1f, 0.2f, 0.3f}, {-2.0f, 1.25f, -0.5f}};
  const glm::quat rotations[] = {
      about_y(radians(170)) * about_x(radians(-45)) * about_z(radians(120)),
      about_y(radians(-90)) * about_x(radians(89)) * about_z(radians(-30)),
      glm::normalize(glm::quat(0.3f, -0.5f, 0.7f, 0.1f)),
  };
  for (const auto& p : positions) {
    for (const auto& q : rotations) {
      const auto pose = pose_from_opentrack(values_of(opentrack_pose_from_quat(q, p)));
      EXPECT_NEAR(pose[0], p.x, 1e-6f);
      EXPECT_NEAR(pose[1], p.y, 1e-6f);
      EXPECT_NEAR(pose[2], p.z, 1e-6f);
      const glm::quat back(pose[3], pose[4], pose[5], pose[6]);
      // q and -q are the same rotation.
      EXPECT_NEAR(std::abs(glm::dot(back, q)), 1.0f, 1e-4f) << q.w << " " << q.x;
    }
  }
}

TEST(OpenTrackValuesFromBytes, needs_forty_eight_bytes) {
  std::vector<std::uint8_t> packet(47, 0);
  EXPECT_FALSE(opentrack_values_from_bytes(packet));
  packet.assign(56, 0);  // a longer packet: the first 48 bytes count
  packet[7] = 0x3F;
  packet[6] = 0xF0;  // 1.0
  packet[55] = 0xFF;
  auto values = opentrack_values_from_bytes(packet);
  ASSERT_TRUE(values);
  EXPECT_EQ(*values, (OpenTrackValues{1.0, 0, 0, 0, 0, 0}));
}

TEST(OpenTrackPoseFromPacket, drops_packets_whose_pose_would_not_be_finite) {
  constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const OpenTrackValues dropped[] = {
      {kNan, 0, 0, 0, 0, 0},  {0, 0, kInf, 0, 0, 0},  {0, 0, 0, kNan, 0, 0},
      {0, 0, 0, 1e300, 0, 0}, {0, 0, 0, 0, -kInf, 0}, {1e300, 0, 0, 0, 0, 0},
  };
  for (const auto& values : dropped) {
    const auto bytes = bytes_of(values);
    EXPECT_FALSE(opentrack_pose_from_packet(bytes)) << values[0] << " " << values[3];
  }
  const auto kept = opentrack_pose_from_packet(bytes_of({-10, -20, 30, -30, 20, 10}));
  ASSERT_TRUE(kept);
  EXPECT_EQ(*kept, pose_from_opentrack({-10, -20, 30, -30, 20, 10}));
  EXPECT_FALSE(opentrack_pose_from_packet(std::vector<std::uint8_t>(47, 0)));
}

}  // namespace
}  // namespace ar_driver_utils
