#pragma once
// From a landmark in the camera picture to the 3D scene: the point where it shows on the
// passthrough background plane, the ray from the camera through it, and the nearest monitor or
// window panel that ray meets.

#include <optional>
#include <span>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/ecs/entity.h"
#include "engine/transform/transform.h"
#include "xr_stage/data/app_settings.h"
#include "xr_stage/data/video_renderer_info.h"

namespace xr_stage::stage_plugins::passthrough {

/// The plane sits this far in front of the 3D camera.
inline constexpr float kBackgroundDistance = 60.0f;

struct LandmarkRay {
  glm::vec3 origin{0.0f};     // the camera
  glm::vec3 direction{0.0f};  // unit
  glm::vec3 point{0.0f};      // on the background plane
};

/// One panel the ray may hit.
struct PanelTarget {
  engine::ecs::Entity entity;
  engine::transform::GlobalTransform transform;
  const data::VideoRendererInfo* info = nullptr;
};

struct PanelHit {
  engine::ecs::Entity panel;
  glm::vec3 point{0.0f};  // on the panel, pulled 0.08 towards the viewer
  glm::vec2 pixel{0.0f};  // on the panel's image
};

/// The passthrough field of view as used: at least 45, at most 170 degrees (NaN gives 45).
float limited_passthrough_fov(float degrees);

/// The background plane's height for a camera of vertical field of view `camera_fov` (radians).
float background_height(float passthrough_fov_degrees, float camera_fov);

/// `x`, `y` in frame pixels of a `width` × `height` frame (both at least 1).
LandmarkRay landmark_ray(float x, float y, float width, float height, glm::vec3 origin,
                         const engine::transform::GlobalTransform& background,
                         float passthrough_fov_angle, float camera_fov);

/// The nearest panel along the landmark's ray; equal distances keep the earlier panel.
std::optional<PanelHit> raycast_landmark_to_panels(
    float x, float y, std::uint32_t frame_width, std::uint32_t frame_height,
    const engine::transform::GlobalTransform& camera,
    const engine::transform::GlobalTransform& background, const data::AppSettings& app_settings,
    float camera_fov, glm::vec3 viewer, std::span<const PanelTarget> panels);

}  // namespace xr_stage::stage_plugins::passthrough
