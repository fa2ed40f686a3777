#include "shared/ar_driver_utils/opentrack_pose.h"

#include <bit>
#include <cmath>
#include <limits>

namespace ar_driver_utils {
namespace {

// The pitch at which the Y-X-Z decomposition loses the roll: 16 * 2^-23.
constexpr float kGimbalLimit = 1.9073486e-6f;
// The 32-bit float nearest to 180 / pi.
constexpr float kDegreesPerRadian = 57.29578f;
constexpr double kRadiansPerDegree = 0.017453292519943295;

void put_le(double value, std::uint8_t* out) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  for (int i = 0; i < 8; ++i) out[i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

// The values come from the network: a double beyond the float range becomes an infinity
// instead of an undefined conversion.
float narrow(double value) {
  constexpr double kMax = std::numeric_limits<float>::max();
  if (value > kMax) return std::numeric_limits<float>::infinity();
  if (value < -kMax) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(value);
}

double get_le(const std::uint8_t* in) {
  std::uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits |= std::uint64_t{in[i]} << (8 * i);
  return std::bit_cast<double>(bits);
}

}  // namespace

OpenTrackBytes opentrack_pose_from_quat(const glm::quat& orientation,
                                        const std::optional<glm::vec3>& position) {
  const float x = orientation.x, y = orientation.y, z = orientation.z, w = orientation.w;
  // The rotation matrix, column by column.
  const float m0 = 1.0f - 2.0f * (y * y + z * z);
  const float m1 = 2.0f * (x * y + w * z);
  const float m2 = 2.0f * (x * z - w * y);
  const float m4 = 1.0f - 2.0f * (x * x + z * z);
  const float m6 = 2.0f * (x * z + w * y);
  const float m7 = 2.0f * (y * z - w * x);
  const float m8 = 1.0f - 2.0f * (x * x + y * y);

  // Euler angles Y, X, Z: R = Ry(a) * Rx(b) * Rz(r).
  const float c = std::sqrt(m1 * m1 + m4 * m4);
  float a = 0.0f, r = 0.0f;
  const float b = std::atan2(-m7, c);
  if (c > kGimbalLimit) {
    a = std::atan2(m6, m8);
    r = std::atan2(m1, m4);
  } else {
    a = std::atan2(-m2, m0);  // pitch at +-90 degrees: the whole vertical turn is yaw
  }

  OpenTrackValues values{};
  if (position) {
    values[0] = -100.0f * position->x;
    values[1] = -100.0f * position->y;
    values[2] = 100.0f * position->z;
  }
  values[3] = -a * kDegreesPerRadian;
  values[4] = b * kDegreesPerRadian;
  values[5] = r * kDegreesPerRadian;

  OpenTrackBytes bytes{};
  for (std::size_t i = 0; i < values.size(); ++i) put_le(values[i], bytes.data() + 8 * i);
  return bytes;
}

std::array<float, 7> pose_from_opentrack(const OpenTrackValues& v) {
  const float px = narrow(-0.01 * v[0]);
  const float py = narrow(-0.01 * v[1]);
  const float pz = narrow(0.01 * v[2]);

  const float a = -narrow(v[3] * kRadiansPerDegree);
  const float b = narrow(v[4] * kRadiansPerDegree);
  const float r = narrow(v[5] * kRadiansPerDegree);

  const float ca = std::cos(a / 2.0f), sa = std::sin(a / 2.0f);
  const float cb = std::cos(b / 2.0f), sb = std::sin(b / 2.0f);
  const float cr = std::cos(r / 2.0f), sr = std::sin(r / 2.0f);

  // The quaternion of Ry(a) * Rx(b) * Rz(r).
  const float qx = cb * sr * sa + sb * cr * ca;
  const float qy = cb * cr * sa - sb * ca * sr;
  const float qz = cb * ca * sr - sb * cr * sa;
  const float qw = cb * cr * ca + sb * sr * sa;
  return {px, py, pz, qw, qx, qy, qz};
}

std::optional<OpenTrackValues> opentrack_values_from_bytes(std::span<const std::uint8_t> packet) {
  OpenTrackValues values{};
  if (packet.size() < 8 * values.size()) return std::nullopt;
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = get_le(packet.data() + 8 * i);
  return values;
}

std::optional<std::array<float, 7>> opentrack_pose_from_packet(
    std::span<const std::uint8_t> packet) {
  const auto values = opentrack_values_from_bytes(packet);
  if (!values) return std::nullopt;
  const auto pose = pose_from_opentrack(*values);
  for (float v : pose) {
    if (!std::isfinite(v)) return std::nullopt;
  }
  return pose;
}

}  // namespace ar_driver_utils
