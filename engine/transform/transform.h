#pragma once
// Transform (an entity's place relative to its parent) and GlobalTransform (its place in the
// world), kept in step by TransformPlugin. Right-handed, y up; a camera looks along its −z.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/app/app.h"

namespace engine::transform {

/// Translation, rotation and scale relative to the parent (or the world, for a root).
struct Transform {
  glm::vec3 translation{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};  // glm's order: w, x, y, z
  glm::vec3 scale{1.0f};

  static Transform from_xyz(float x, float y, float z) { return from_translation({x, y, z}); }
  static Transform from_translation(glm::vec3 t) {
    Transform out;
    out.translation = t;
    return out;
  }
  static Transform from_rotation(glm::quat r) {
    Transform out;
    out.rotation = r;
    return out;
  }
  static Transform from_scale(glm::vec3 s) {
    Transform out;
    out.scale = s;
    return out;
  }
  static Transform from_matrix(const glm::mat4& m);

  /// The same place turned so that −z points at `target`, with `up` as near to +y as it can be.
  Transform looking_at(glm::vec3 target, glm::vec3 up = {0.0f, 1.0f, 0.0f}) const;

  glm::mat4 compute_matrix() const;
  /// This transform applied after `child` (the child's place seen from this one's parent).
  Transform mul_transform(const Transform& child) const;
  glm::vec3 transform_point(glm::vec3 p) const { return translation + rotation * (scale * p); }

  glm::vec3 forward() const { return rotation * glm::vec3(0.0f, 0.0f, -1.0f); }
  glm::vec3 right() const { return rotation * glm::vec3(1.0f, 0.0f, 0.0f); }
  glm::vec3 up() const { return rotation * glm::vec3(0.0f, 1.0f, 0.0f); }

  friend bool operator==(const Transform&, const Transform&) = default;
};

/// The world-space place of an entity, written by the propagation; read it, do not write it.
struct GlobalTransform {
  glm::mat4 matrix{1.0f};

  glm::vec3 translation() const { return glm::vec3(matrix[3]); }
  glm::vec3 transform_point(glm::vec3 p) const { return glm::vec3(matrix * glm::vec4(p, 1.0f)); }
  /// Back to translation, rotation and scale (exact for matrices without shear).
  Transform compute_transform() const { return Transform::from_matrix(matrix); }

  friend bool operator==(const GlobalTransform&, const GlobalTransform&) = default;
};

/// Propagates Transform down the hierarchy into GlobalTransform after start-up and every frame
/// in PostUpdate.
class TransformPlugin : public app::Plugin {
 public:
  void build(app::App& app) override;
};

/// Gives every entity with a Transform a GlobalTransform and recomputes them from the roots down;
/// a GlobalTransform counts as changed only when its value moved. An entity whose parent has no
/// Transform is a root.
void propagate_transforms(ecs::World& world);

}  // namespace engine::transform
