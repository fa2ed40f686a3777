#include "app/features/vr_video/scene_geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace app::features::vr_video {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kRadians = kPi / 180.0;

}  // namespace

MeshData sphere_mesh(double span) {
  const int columns = span > kPi ? 96 : 48;
  constexpr int rows = 48;
  MeshData mesh;
  const std::size_t vertices = static_cast<std::size_t>(columns + 1) * (rows + 1);
  mesh.positions.reserve(vertices * 3);
  mesh.normals.reserve(vertices * 3);
  mesh.uvs.reserve(vertices * 2);
  for (int i = 0; i <= rows; ++i) {
    const double lat = (0.5 - static_cast<double>(i) / rows) * kPi;
    for (int j = 0; j <= columns; ++j) {
      const double lon = (static_cast<double>(j) / columns - 0.5) * span;
      const double x = std::sin(lon) * std::cos(lat), y = std::sin(lat),
                   z = std::cos(lon) * std::cos(lat);
      mesh.positions.insert(
          mesh.positions.end(),
          {float(kSphereRadius * x), float(kSphereRadius * y), float(kSphereRadius * z)});
      // Inwards: the viewer is at the centre.
      mesh.normals.insert(mesh.normals.end(), {float(-x), float(-y), float(-z)});
      mesh.uvs.insert(mesh.uvs.end(), {float(static_cast<double>(j) / columns),
                                       float(static_cast<double>(i) / rows)});
    }
  }
  const std::uint32_t n = columns + 1;
  for (int i = 0; i < rows; ++i) {
    for (int j = 0; j < columns; ++j) {
      const std::uint32_t k = i * n + j;
      mesh.indices.insert(mesh.indices.end(), {k, k + n, k + 1, k + 1, k + n, k + n + 1});
    }
  }
  return mesh;
}

MeshData quad_mesh(double width, double height, double z) {
  const float w = float(width / 2), h = float(height / 2), d = float(z);
  MeshData mesh;
  mesh.positions = {-w, h, d, w, h, d, -w, -h, d, w, -h, d};
  mesh.normals = {0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1};
  mesh.uvs = {0, 0, 1, 0, 0, 1, 1, 1};
  mesh.indices = {0, 2, 1, 1, 2, 3};
  return mesh;
}

double eye_aspect(QSize video, StereoLayout layout) {
  double w = video.width(), h = video.height();
  if (layout == StereoLayout::leftRight) w /= 2;
  if (layout == StereoLayout::topBottom) h /= 2;
  return w > 0 && h > 0 ? w / h : 16.0 / 9.0;
}

QSizeF screen_size(double aspect) {
  if (!(aspect > 0) || !std::isfinite(aspect)) aspect = 16.0 / 9.0;
  if (aspect > 12.0 / 5.0) return {12.0, 12.0 / aspect};
  return {5.0 * aspect, 5.0};
}

EyeTransform left_eye_transform(StereoLayout layout) {
  switch (layout) {
    case StereoLayout::topBottom:
      return {{0, 0}, {1, 0.5f}};
    case StereoLayout::leftRight:
      return {{0, 0}, {0.5f, 1}};
    case StereoLayout::mono:
      break;
  }
  return {{0, 0}, {1, 1}};
}

QSize scene_texture_size(QSize video) {
  if (video.width() <= 0 || video.height() <= 0) return {};
  const double s = std::min({double(kSceneTextureLimit.width()) / video.width(),
                             double(kSceneTextureLimit.height()) / video.height(), 1.0});
  return {std::max(int(std::lround(video.width() * s)), 1),
          std::max(int(std::lround(video.height() * s)), 1)};
}

QQuaternion SceneCamera::rotation() const {
  // The camera's local +Z points away from where it looks.
  return QQuaternion::fromDirection(-forward, up);
}

SceneCamera scene_camera(const ImuOrientation& fused, double fov, double viewAspect,
                         double yawOffset) {
  const double y = (fused.yawDegrees() + yawOffset) * kRadians;
  const double p = std::clamp(fused.pitchDegrees(), -89.0, 89.0) * kRadians;
  const double r = fused.rollDegrees() * kRadians;
  const QVector3D forward(float(std::cos(p) * std::sin(y)), float(std::sin(p)),
                          float(std::cos(p) * std::cos(y)));
  const QVector3D up0(float(-std::sin(p) * std::sin(y)), float(std::cos(p)),
                      float(-std::sin(p) * std::cos(y)));
  const QVector3D right = QVector3D::crossProduct(up0, forward);
  const QVector3D up = up0 * float(std::cos(r)) - right * float(std::sin(r));
  const double f = std::clamp(std::isfinite(fov) ? fov : 85.0, 30.0, 130.0) * kRadians;
  const double a = viewAspect > 0 ? viewAspect : 16.0 / 9.0;
  return {forward, up, 2.0 * std::atan(std::tan(f / 2) / a) / kRadians};
}

}  // namespace app::features::vr_video
