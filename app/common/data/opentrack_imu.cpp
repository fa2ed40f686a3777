#include "app/common/data/opentrack_imu.h"

#include <bit>
#include <cmath>

namespace app::common::data {
namespace {

constexpr std::size_t kDatagramSize = 48;
constexpr double kRadiansPerDegree = 0.017453292519943295;
constexpr double kMetresPerCentimetre = 0.01;
constexpr double kPositionThreshold = 0.05;

double read_double_le(const std::uint8_t* in) {
  std::uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits |= std::uint64_t{in[i]} << (8 * i);
  return std::bit_cast<double>(bits);
}

glm::dquat rotation(double degrees, const glm::dvec3& axis) {
  return glm::angleAxis(degrees * kRadiansPerDegree, axis);
}

}  // namespace

OpenTrackPose OpenTrackPose::parse(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kDatagramSize) return {};
  double v[6];
  for (int i = 0; i < 6; ++i) v[i] = read_double_le(bytes.data() + 8 * i);

  OpenTrackPose pose;
  pose.xMeters = -v[0] * kMetresPerCentimetre;
  pose.yMeters = -v[1] * kMetresPerCentimetre;
  pose.zMeters = v[2] * kMetresPerCentimetre;
  pose.yawDegrees = -v[3];
  pose.pitchDegrees = v[4];
  pose.rollDegrees = v[5];
  // Y-X-Z: the roll is applied to a vector first. Built in double and narrowed once: every
  // component of a unit quaternion (or a NaN) fits a float.
  const glm::dquat q = rotation(pose.yawDegrees, {0.0, 1.0, 0.0}) *
                       rotation(pose.pitchDegrees, {1.0, 0.0, 0.0}) *
                       rotation(pose.rollDegrees, {0.0, 0.0, 1.0});
  pose.orientation = glm::quat(static_cast<float>(q.w), static_cast<float>(q.x),
                               static_cast<float>(q.y), static_cast<float>(q.z));
  return pose;
}

bool OpenTrackPose::hasPosition() const {
  // A NaN compares false, so a coordinate that is not a number never counts.
  return std::abs(xMeters) > kPositionThreshold || std::abs(yMeters) > kPositionThreshold ||
         std::abs(zMeters) > kPositionThreshold;
}

}  // namespace app::common::data
