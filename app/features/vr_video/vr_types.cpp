#include "app/features/vr_video/vr_types.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace app::features::vr_video {

namespace {

constexpr double kDegrees = 180.0 / std::numbers::pi;
constexpr double kRadians = std::numbers::pi / 180.0;

ImuOrientation multiply(const ImuOrientation& a, const ImuOrientation& b) {
  return {a.w() * b.x() + a.x() * b.w() + a.y() * b.z() - a.z() * b.y(),
          a.w() * b.y() - a.x() * b.z() + a.y() * b.w() + a.z() * b.x(),
          a.w() * b.z() + a.x() * b.y() - a.y() * b.x() + a.z() * b.w(),
          a.w() * b.w() - a.x() * b.x() - a.y() * b.y() - a.z() * b.z()};
}

ImuOrientation about_axis(double ax, double ay, double az, double degrees) {
  const double half = degrees * kRadians * 0.5;
  const double s = std::sin(half);
  return {ax * s, ay * s, az * s, std::cos(half)};
}

ImuOrientation normalised(const ImuOrientation& q) {
  const double n = std::sqrt(q.x() * q.x() + q.y() * q.y() + q.z() * q.z() + q.w() * q.w());
  if (n == 0.0 || !std::isfinite(n)) return q;
  return {q.x() / n, q.y() / n, q.z() / n, q.w() / n};
}

}  // namespace

QString to_text(StereoLayout value) {
  switch (value) {
    case StereoLayout::mono:
      return QStringLiteral("StereoLayout.mono");
    case StereoLayout::topBottom:
      return QStringLiteral("StereoLayout.topBottom");
    case StereoLayout::leftRight:
      return QStringLiteral("StereoLayout.leftRight");
  }
  return {};
}

QString to_text(SphereCoverage value) {
  switch (value) {
    case SphereCoverage::full:
      return QStringLiteral("SphereCoverage.full");
    case SphereCoverage::half:
      return QStringLiteral("SphereCoverage.half");
    case SphereCoverage::flat:
      return QStringLiteral("SphereCoverage.flat");
  }
  return {};
}

QString to_text(VrDisplayMode value) {
  switch (value) {
    case VrDisplayMode::normal:
      return QStringLiteral("VrDisplayMode.normal");
    case VrDisplayMode::cardboardSplit:
      return QStringLiteral("VrDisplayMode.cardboardSplit");
  }
  return {};
}

QString to_text(Vr360Eye value) {
  switch (value) {
    case Vr360Eye::left:
      return QStringLiteral("Vr360Eye.left");
    case Vr360Eye::right:
      return QStringLiteral("Vr360Eye.right");
  }
  return {};
}

std::optional<StereoLayout> stereo_layout_from_index(int index) {
  if (index < 0 || index > 2) return std::nullopt;
  return static_cast<StereoLayout>(index);
}

std::optional<SphereCoverage> sphere_coverage_from_index(int index) {
  if (index < 0 || index > 2) return std::nullopt;
  return static_cast<SphereCoverage>(index);
}

std::optional<VrDisplayMode> display_mode_from_index(int index) {
  if (index < 0 || index > 1) return std::nullopt;
  return static_cast<VrDisplayMode>(index);
}

ImuOrientation ImuOrientation::fromEuler(double pitch, double roll, double yaw) {
  const double cy = std::cos(yaw * kRadians * 0.5), sy = std::sin(yaw * kRadians * 0.5);
  const double cp = std::cos(pitch * kRadians * 0.5), sp = std::sin(pitch * kRadians * 0.5);
  const double cr = std::cos(roll * kRadians * 0.5), sr = std::sin(roll * kRadians * 0.5);
  return {cr * sp * cy + sr * cp * sy, cr * cp * sy - sr * sp * cy, sr * cp * cy - cr * sp * sy,
          cr * cp * cy + sr * sp * sy};
}

ImuOrientation::Matrix4 ImuOrientation::toRotationMatrix() const {
  const double n = x_ * x_ + y_ * y_ + z_ * z_ + w_ * w_;
  const double s = n == 0.0 ? 0.0 : 2.0 / n;
  Matrix4 r{};
  r.m[0][0] = 1 - s * (y_ * y_ + z_ * z_);
  r.m[0][1] = s * (x_ * y_ - w_ * z_);
  r.m[0][2] = s * (x_ * z_ + w_ * y_);
  r.m[1][0] = s * (x_ * y_ + w_ * z_);
  r.m[1][1] = 1 - s * (x_ * x_ + z_ * z_);
  r.m[1][2] = s * (y_ * z_ - w_ * x_);
  r.m[2][0] = s * (x_ * z_ - w_ * y_);
  r.m[2][1] = s * (y_ * z_ + w_ * x_);
  r.m[2][2] = 1 - s * (x_ * x_ + y_ * y_);
  r.m[3][3] = 1;
  return r;
}

double ImuOrientation::yawDegrees() const {
  const auto r = toRotationMatrix();
  return std::atan2(r.m[0][2], r.m[2][2]) * kDegrees;
}

double ImuOrientation::pitchDegrees() const {
  const auto r = toRotationMatrix();
  return std::asin(-std::clamp(r.m[1][2], -1.0, 1.0)) * kDegrees;
}

double ImuOrientation::rollDegrees() const {
  const auto r = toRotationMatrix();
  return std::atan2(r.m[1][0], r.m[1][1]) * kDegrees;
}

ImuOrientation ImuOrientation::withOffset(double pitch, double yaw) const {
  if (pitch == 0.0 && yaw == 0.0) return *this;
  const auto q_yaw = about_axis(0, 1, 0, yaw);
  const auto q_pitch = about_axis(1, 0, 0, pitch);
  return normalised(multiply(multiply(q_yaw, q_pitch), *this));
}

bool ImuOrientation::operator==(const ImuOrientation& other) const {
  // Written as "below" so that a NaN difference compares false.
  return std::abs(x_ - other.x_) < 1e-6 && std::abs(y_ - other.y_) < 1e-6 &&
         std::abs(z_ - other.z_) < 1e-6 && std::abs(w_ - other.w_) < 1e-6;
}

std::size_t ImuOrientation::hash() const {
  std::size_t seed = 0;
  for (const double c : {x_, y_, z_, w_}) {
    const double scaled = std::round(c * 1000.0);
    const auto part =
        std::isfinite(scaled) ? static_cast<long long>(std::clamp(scaled, -1e15, 1e15)) : 0;
    seed ^= std::hash<long long>{}(part) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
  }
  return seed;
}

QString ImuOrientation::toString() const {
  return QString::fromStdString(
      fmt::format("ImuOrientation(x: {:.3f}, y: {:.3f}, z: {:.3f}, w: {:.3f})", x_, y_, z_, w_));
}

}  // namespace app::features::vr_video
