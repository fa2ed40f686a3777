#pragma once
// Rays against triangle meshes. Both faces of a triangle are hit: panels are seen from behind too.

#include <cstddef>
#include <optional>

#include <glm/glm.hpp>

#include "engine/mesh/mesh.h"
#include "engine/render/camera.h"

namespace engine::picking {

using render::Ray3d;

/// Where a ray meets a mesh, in world space.
struct RayMeshHit {
  /// Along the ray from its origin, world units.
  float distance = 0.0f;
  glm::vec3 position{0.0f};
  /// The mesh's own normal there (interpolated vertex normals, else the face normal), unit
  /// length; it points away from the ray when a back face was hit.
  glm::vec3 normal{0.0f};
  /// Interpolated texture coordinates; none for a mesh without them.
  std::optional<glm::vec2> uv;
  /// Index of the triangle hit (the n-th three elements).
  std::size_t triangle = 0;
};

/// The nearest hit of `ray` on a triangle mesh placed by `world` (its GlobalTransform matrix).
/// Line meshes, malformed meshes and transforms that flatten space (scale 0) give none.
std::optional<RayMeshHit> ray_mesh_intersection(const Ray3d& ray, const mesh::Mesh& mesh,
                                                const glm::mat4& world);

}  // namespace engine::picking
