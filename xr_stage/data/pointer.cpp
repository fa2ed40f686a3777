#include "xr_stage/data/pointer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <glm/glm.hpp>

#include "engine/picking/picking_plugin.h"
#include "engine/transform/transform.h"
#include "shared/common_kox/numeric.h"
#include "xr_stage/data/log.h"

namespace xr_stage::data {
namespace {

using engine::ecs::Entity;

constexpr float kPi = 3.1415927f;
constexpr float kNearest = 0.05f;  // hits nearer than this along the ray are ignored

// The flat rectangle |x| <= half_width, |y| <= height / 2 in the plane z = 0.
std::optional<glm::vec3> plane_hit(glm::vec3 o, glm::vec3 d, float half_width, float height) {
  if (std::fabs(d.z) < 1e-6f) return std::nullopt;
  const float t = -o.z / d.z;
  if (!(t > kNearest)) return std::nullopt;
  const float x = o.x + d.x * t;
  const float y = o.y + d.y * t;
  if (!(std::fabs(x) <= half_width) || !(std::fabs(y) <= height / 2.0f)) return std::nullopt;
  return glm::vec3(x, y, t);
}

}  // namespace

std::optional<PanelHit> intersect_panel(const engine::render::Ray3d& ray,
                                        const glm::mat4& panel_transform,
                                        const VideoRendererInfo& info) {
  const float width = info.size.x;
  const float height = info.size.y;
  if (!(width > std::numeric_limits<float>::epsilon()) ||
      !(height > std::numeric_limits<float>::epsilon()))
    return std::nullopt;
  const glm::mat3 linear(panel_transform);
  if (std::fabs(glm::determinant(linear)) < 1e-12f) return std::nullopt;
  const glm::mat3 inverse = glm::inverse(linear);
  const glm::vec3 o = inverse * (ray.origin - glm::vec3(panel_transform[3]));
  const glm::vec3 local_direction = inverse * ray.direction;
  if (glm::length(local_direction) <= 0.0f) return std::nullopt;
  const glm::vec3 d = glm::normalize(local_direction);
  const float k = common_kox::unit_clamp(info.curvature) * kPi;

  if (k < 0.0001f) {
    const auto hit = plane_hit(o, d, width / 2.0f, height);
    if (!hit) return std::nullopt;
    return PanelHit{hit->z, (hit->x + width / 2.0f) / width, (hit->y + height / 2.0f) / height};
  }

  const float r = width / k;
  const float a = d.x * d.x + d.z * d.z;
  if (std::fabs(a) >= 1e-6f) {
    const float b = 2.0f * ((o.z + r) * d.z + o.x * d.x);
    const float c = (o.z + r) * (o.z + r) + o.x * o.x - r * r;
    const float disc = b * b - 4.0f * a * c;
    if (disc >= 0.0f) {
      const float root = std::sqrt(disc);
      const float t1 = (-b - root) / (2.0f * a);
      const float t2 = (-b + root) / (2.0f * a);
      for (const float t : {std::min(t1, t2), std::max(t1, t2)}) {
        if (!(t > kNearest)) continue;
        const float y = o.y + d.y * t;
        if (!(std::fabs(y) <= height / 2.0f)) continue;
        const float theta = std::atan2(o.x + d.x * t, o.z + d.z * t + r);
        if (!(std::fabs(theta) <= k / 2.0f)) continue;
        return PanelHit{t, theta / k + 0.5f, (y + height / 2.0f) / height};
      }
    }
  }
  // The chord's rectangle, for rays that graze or miss the arc.
  const float chord = r * std::sin(k / 2.0f);
  const auto hit = plane_hit(o, d, chord, height);
  if (!hit) return std::nullopt;
  return PanelHit{hit->z, (hit->x + chord) / (2.0f * chord), (hit->y + height / 2.0f) / height};
}

glm::vec2 panel_pixel_size(const VideoRendererInfo& info) {
  const auto& window = info.rendering_window;
  if (window.width != 0 && window.height != 0) {
    return {static_cast<float>(window.width), static_cast<float>(window.height)};
  }
  return {static_cast<float>(info.pixel_width), static_cast<float>(info.pixel_height)};
}

std::optional<Entity> find_display_view(const engine::ecs::World& world, Entity e) {
  // Bounded: a hierarchy is never this deep, and a fault must not spin here.
  for (int depth = 0; depth < 1024; ++depth) {
    if (!world.is_alive(e)) return std::nullopt;
    if (world.has<VideoRendererInfo>(e)) return e;
    const auto up = world.parent_of(e);
    if (!up) return std::nullopt;
    e = *up;
  }
  return std::nullopt;
}

std::optional<PanelPointer> pointer_pos(engine::ecs::World& world, Entity target,
                                        const std::optional<engine::picking::Location>& location) {
  const auto view = find_display_view(world, target);
  if (!view) return std::nullopt;
  const auto* place = world.get<engine::transform::GlobalTransform>(*view);
  const auto* info = world.get<VideoRendererInfo>(*view);
  if (!place || !info) {
    pointer_log()->error("Display view not found in pointer_pos");
    return std::nullopt;
  }
  if (!location) return std::nullopt;
  std::vector<Entity> cameras;
  for (auto [e, camera] : world.query<const engine::render::Camera>()) cameras.push_back(e);
  for (const Entity camera : cameras) {
    const auto ray = engine::picking::camera_ray(world, camera, *location);
    if (!ray) continue;
    const auto hit = intersect_panel(*ray, place->matrix, *info);
    if (!hit) continue;
    const glm::vec2 pixels = panel_pixel_size(*info);
    return PanelPointer{
        *view,
        {std::clamp(hit->u, 0.0f, 1.0f) * pixels.x, std::clamp(hit->v, 0.0f, 1.0f) * pixels.y}};
  }
  return std::nullopt;
}

}  // namespace xr_stage::data
