#include "app/features/vr_video/lobby/spatial_stage.h"

#include <algorithm>

namespace app::features::vr_video::lobby {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kWingAngle = 0.3839724354387525;  // 22° between a wing and the centre panel

double dot(const Vec3& a, const Vec3& b) {
  return double(a[0]) * b[0] + double(a[1]) * b[1] + double(a[2]) * b[2];
}

Vec3 cross(const Vec3& a, const Vec3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

Vec3 normalise(const Vec3& v) {
  const auto length = static_cast<float>(std::sqrt(dot(v, v)));
  return {v[0] / length, v[1] / length, v[2] / length};
}

Vec3 plus(const Vec3& a, const Vec3& b, double k) {
  return {static_cast<float>(a[0] + k * b[0]), static_cast<float>(a[1] + k * b[1]),
          static_cast<float>(a[2] + k * b[2])};
}

}  // namespace

VrHeadBasis VrHeadBasis::fromEuler(double yaw, double pitch, double roll) {
  const double p = std::clamp(pitch, -85.0, 85.0) * kPi / 180.0;
  const double y = yaw * kPi / 180.0;
  const double r = roll * kPi / 180.0;
  const Vec3 forward{static_cast<float>(std::cos(p) * std::sin(y)), static_cast<float>(std::sin(p)),
                     static_cast<float>(std::cos(p) * std::cos(y))};
  const Vec3 up0{static_cast<float>(-std::sin(p) * std::sin(y)), static_cast<float>(std::cos(p)),
                 static_cast<float>(-std::sin(p) * std::cos(y))};
  const Vec3 right0 = cross(up0, forward);
  const Vec3 up = normalise(
      plus(Vec3{static_cast<float>(up0[0] * std::cos(r)), static_cast<float>(up0[1] * std::cos(r)),
                static_cast<float>(up0[2] * std::cos(r))},
           right0, -std::sin(r)));
  return {normalise(cross(up, forward)), up, forward};
}

StageLayout StageLayout::of(double width, double height, double fieldOfView, double distance) {
  StageLayout l;
  l.scale = std::clamp(width / 1440.0, 0.65, 1.15);
  l.panelHeight = std::clamp(0.72 * height, 400.0, 660.0);
  const double phi = std::clamp(fieldOfView, 40.0, 120.0);
  l.focalLength = (width / 2.0) / std::tan(phi / 2.0 * kPi / 180.0);
  l.depth = l.focalLength * std::clamp(distance, 0.65, 2.0);
  l.nearLimit = 0.1 * l.depth;
  const double s = l.scale;
  const auto z = static_cast<float>(l.depth);
  const double gap = 680.0 * s / 2.0 + 20.0 * s;
  l.centre = {{0, 0, z}, {1, 0, 0}, 680.0 * s};
  const Vec3 right_axis{static_cast<float>(std::cos(kWingAngle)), 0,
                        static_cast<float>(-std::sin(kWingAngle))};
  l.right = {plus({static_cast<float>(gap), 0, z}, right_axis, 280.0 * s / 2.0), right_axis,
             280.0 * s};
  const Vec3 left_axis{static_cast<float>(std::cos(kWingAngle)), 0,
                       static_cast<float>(std::sin(kWingAngle))};
  l.left = {plus({static_cast<float>(-gap), 0, z}, left_axis, -240.0 * s / 2.0), left_axis,
            240.0 * s};
  return l;
}

std::array<double, 2> WorldPanel::project(double u, double v) const {
  const auto row = [&](int i) { return rows[i][0] * u + rows[i][1] * v + rows[i][3]; };
  const double w = row(3);
  return {row(0) / w, row(1) / w};
}

WorldPanel buildWorldPanel(const StagePanel& panel, const VrHeadBasis& basis, double focalLength,
                           double panelHeight, double nearLimit) {
  const Vec3& R = basis.right;
  const Vec3& U = basis.up;
  const Vec3& F = basis.forward;
  const Vec3& A = panel.axis;
  const Vec3& C = panel.centre;
  // The nearest corner decides; NaN anywhere hides the panel.
  bool any_nan = false;
  double m = 0;
  bool first = true;
  for (const int i : {-1, 1}) {
    for (const int j : {-1, 1}) {
      const double d =
          dot(F, C) + i * (panel.width / 2.0) * dot(F, A) + j * (panelHeight / 2.0) * -F[1];
      any_nan = any_nan || std::isnan(d);
      m = first ? d : std::min(m, d);
      first = false;
    }
  }
  WorldPanel out;
  if (any_nan || !(m > nearLimit)) return out;
  out.visible = true;
  out.rows = {{{dot(R, A), -R[1], 0, dot(R, C)},
               {-dot(U, A), U[1], 0, -dot(U, C)},
               {0, 0, 1, 0},
               {dot(F, A) / focalLength, -F[1] / focalLength, 0, dot(F, C) / focalLength}}};
  // The depths do not see the roll: a NaN there still spoils the right and up axes.
  for (const auto& row : out.rows) {
    for (const double value : row) {
      if (!std::isfinite(value)) return WorldPanel{};
    }
  }
  return out;
}

std::array<WorldPanel, 3> buildStage(const StageLayout& layout, const VrLobbyHeadPose& pose) {
  const VrHeadBasis basis = VrHeadBasis::fromEuler(pose.yaw, pose.pitch, pose.roll);
  const auto build = [&](const StagePanel& p) {
    return buildWorldPanel(p, basis, layout.focalLength, layout.panelHeight, layout.nearLimit);
  };
  return {build(layout.left), build(layout.right), build(layout.centre)};
}

}  // namespace app::features::vr_video::lobby
