#pragma once
// Where a new panel goes: on a horizontal circle around the camera, as near the view direction as
// the panels already placed allow, and how much it must bend to lie on that circle.

#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

namespace xr_stage::data {

/// A panel already in the space: its centre (world units) and width.
struct PlacedPanel {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float width = 0.0f;
};

/// A rotation, translation and scale, as the engine's transform holds them.
struct PlacementTransform {
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 translation{0.0f};
  glm::vec3 scale{1.0f};
};

/// What to place, and among which panels.
struct PlacementRequest {
  PlacementTransform camera;
  float width = 0.0f;
  std::vector<PlacedPanel> panels;
  float gap = 0.0f;
  /// Only whether it exceeds 0.001 matters.
  float curvature = 0.0f;
  /// Panels of captured monitors carry a half turn about x and face the camera with local -z.
  bool mirrored = false;
};

/// The chosen place; `curvature` is the fraction of a half circle the width spans (0 = flat).
struct Placement {
  PlacementTransform transform;
  float curvature = 0.0f;
};

Placement place_window(PlacementRequest request);

}  // namespace xr_stage::data
