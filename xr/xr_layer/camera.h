#pragma once
// XR cameras: one engine camera per eye view, each drawing into its own array layer of the XR
// swapchain through a manually supplied texture view, with a projection made from the view's
// field of view.
//
// XrProjection keeps the XR runtime's conventions (reverse depth, clip y up). The engine draws in
// Vulkan's (y down, forward depth 0..1), so the camera's engine projection is D·M with
// D(x, y, z, w) = (x, −y, w − z, w).

#include <array>
#include <cstdint>
#include <string_view>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/app/app.h"

namespace xr_layer {

/// The view an XR camera renders: 0 left, 1 right; also its swapchain array layer.
struct XrCamera {
  std::uint32_t view_index = 0;
};

/// Four field-of-view angles in radians (left and down normally negative).
struct XrFov {
  float angle_left = 0.0f, angle_right = 0.0f, angle_up = 0.0f, angle_down = 0.0f;
};

/// The projection of an XR camera in the XR runtime's conventions.
struct XrProjection {
  glm::mat4 projection_matrix{1.0f};  // clip from view, column-major
  float near = 0.1f;

  /// element (3, 2) / (element (2, 2) + 1): equals `near` for the reverse-depth matrix.
  float far() const;
  /// The eight frustum corners: four at depth z_near, then the same four at z_far.
  std::array<glm::vec3, 8> frustum_corners(float z_near, float z_far) const;
};

/// Handles of the XR cameras' texture views: base + view index (wrapping 32-bit sum).
inline constexpr std::uint32_t XR_TEXTURE_VIEW_BASE = 3383858418u;

/// The reason no sub-view matrix exists for an XR camera.
inline constexpr std::string_view kSubViewRefused = "sub view not supported for xr camera";

/// The projection matrix of a field of view (reverse depth, infinite far plane for near ≥ −1).
glm::mat4 projection_from_fov(const XrFov& fov, float near);
/// The engine's clip-from-view matrix for an XrProjection matrix (D·M above).
glm::mat4 engine_clip_from_view(const glm::mat4& xr_projection);
/// A located orientation as a rotation: zero → identity; off unit length by more than 0.0002
/// in its square → normalised; otherwise unchanged.
glm::quat orientation_rule(float x, float y, float z, float w);

/// XR cameras in the engine (one world: nothing to mirror).
class XrCameraPlugin : public engine::app::Plugin {
 public:
  void build(engine::app::App&) override {}
};

}  // namespace xr_layer
