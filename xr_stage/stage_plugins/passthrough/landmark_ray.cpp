// The picture-to-scene mapping and the ray test against the panels.

#include "xr_stage/stage_plugins/passthrough/landmark_ray.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/geometric.hpp>
#include <glm/mat3x3.hpp>
#include <glm/matrix.hpp>

namespace xr_stage::stage_plugins::passthrough {
namespace {

constexpr float kFloatEpsilon = std::numeric_limits<float>::epsilon();
constexpr float kPanelPull = 0.08f;

// `v` made unit length, or none when that cannot be done.
std::optional<glm::vec3> normalized(glm::vec3 v) {
  const float length = glm::length(v);
  if (!(length > 0.0f) || !std::isfinite(length)) return std::nullopt;
  const glm::vec3 n = v / length;
  if (!std::isfinite(n.x) || !std::isfinite(n.y) || !std::isfinite(n.z)) return std::nullopt;
  return n;
}

}  // namespace

float limited_passthrough_fov(float degrees) {
  // fmax/fmin let a NaN setting give way to the bound.
  return std::fmin(std::fmax(degrees, 45.0f), 170.0f);
}

float background_height(float passthrough_fov_degrees, float camera_fov) {
  const float g = limited_passthrough_fov(passthrough_fov_degrees);
  return 2.0f * kBackgroundDistance * std::tan(g * static_cast<float>(M_PI) / 360.0f) *
         std::tan(camera_fov / 2.0f);
}

LandmarkRay landmark_ray(float x, float y, float width, float height, glm::vec3 origin,
                         const engine::transform::GlobalTransform& background,
                         float passthrough_fov_angle, float camera_fov) {
  const float s = background_height(passthrough_fov_angle, camera_fov);
  const float a = width / height;
  const float u = x / width - 0.5f;
  const float v = 0.5f - y / height;
  const auto plane = background.compute_transform();
  const glm::vec3 right = plane.rotation * glm::vec3(1.0f, 0.0f, 0.0f);
  const glm::vec3 up = plane.rotation * glm::vec3(0.0f, 1.0f, 0.0f);
  LandmarkRay ray;
  ray.origin = origin;
  ray.point = plane.translation + right * (u * a * s) + up * (v * s);
  ray.direction = normalized(ray.point - origin).value_or(glm::vec3(0.0f, 0.0f, -1.0f));
  return ray;
}

std::optional<PanelHit> raycast_landmark_to_panels(
    float x, float y, std::uint32_t frame_width, std::uint32_t frame_height,
    const engine::transform::GlobalTransform& camera,
    const engine::transform::GlobalTransform& background, const data::AppSettings& app_settings,
    float camera_fov, glm::vec3 viewer, std::span<const PanelTarget> panels) {
  const glm::vec3 origin = camera.translation();
  const auto ray = landmark_ray(x, y, static_cast<float>(std::max<std::uint32_t>(frame_width, 1)),
                                static_cast<float>(std::max<std::uint32_t>(frame_height, 1)),
                                origin, background, app_settings.passthrough_fov_angle, camera_fov);
  const glm::vec3 d = ray.direction;
  std::optional<PanelHit> best;
  float best_t = 0.0f;
  for (const auto& panel : panels) {
    if (!panel.info) continue;
    const glm::mat3 basis(panel.transform.matrix);
    const glm::vec3 centre = panel.transform.translation();
    const auto n = normalized(basis[2]);
    if (!n) continue;
    const float den = glm::dot(d, *n);
    if (!(std::fabs(den) > kFloatEpsilon)) continue;
    const float t = glm::dot(centre - origin, *n) / den;
    if (!(t > kFloatEpsilon)) continue;
    const glm::vec3 hit = origin + t * d;
    const glm::vec3 local = glm::inverse(basis) * (hit - centre);
    const float w = panel.info->size.x;
    const float h = panel.info->size.y;
    if (!(w > kFloatEpsilon) || !(h > kFloatEpsilon)) continue;
    if (std::fabs(local.x) > w / 2.0f || std::fabs(local.y) > h / 2.0f) continue;
    const float fu = (local.x + w / 2.0f) / w;
    const float fv = (local.y + h / 2.0f) / h;
    if (!(fu >= 0.0f && fu <= 1.0f && fv >= 0.0f && fv <= 1.0f)) continue;
    if (best && !(t < best_t)) continue;
    const glm::vec3 pull = normalized(viewer - hit).value_or(glm::vec3(0.0f)) * kPanelPull;
    best = PanelHit{panel.entity,
                    hit + pull,
                    {fu * static_cast<float>(panel.info->pixel_width),
                     fv * static_cast<float>(panel.info->pixel_height)}};
    best_t = t;
  }
  return best;
}

}  // namespace xr_stage::stage_plugins::passthrough
