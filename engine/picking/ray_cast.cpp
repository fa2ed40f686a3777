#include "engine/picking/ray_cast.h"

#include <cmath>
#include <limits>

namespace engine::picking {
namespace {

struct TriangleHit {
  float t;
  float u;  // barycentric weight of the second vertex
  float v;  // of the third
};

// Möller–Trumbore without culling; t along the (local, unnormalised) ray direction.
std::optional<TriangleHit> intersect(glm::vec3 origin, glm::vec3 dir, glm::vec3 a, glm::vec3 b,
                                     glm::vec3 c) {
  const glm::vec3 e1 = b - a;
  const glm::vec3 e2 = c - a;
  const glm::vec3 p = glm::cross(dir, e2);
  const float det = glm::dot(e1, p);
  // Parallel to the plane (relative to the sizes, so tiny panels still count) or degenerate.
  if (!(std::abs(det) > 1e-7f * glm::length(glm::cross(e1, e2)) * glm::length(dir))) {
    return std::nullopt;
  }
  const float inv = 1.0f / det;
  const glm::vec3 s = origin - a;
  const float u = glm::dot(s, p) * inv;
  if (u < 0.0f || u > 1.0f) return std::nullopt;
  const glm::vec3 q = glm::cross(s, e1);
  const float v = glm::dot(dir, q) * inv;
  if (v < 0.0f || u + v > 1.0f) return std::nullopt;
  const float t = glm::dot(e2, q) * inv;
  if (!(t >= 0.0f)) return std::nullopt;
  return TriangleHit{t, u, v};
}

}  // namespace

std::optional<RayMeshHit> ray_mesh_intersection(const Ray3d& ray, const mesh::Mesh& mesh,
                                                const glm::mat4& world) {
  if (mesh.topology != mesh::Topology::Triangles || !mesh.validate()) return std::nullopt;
  const float det = glm::determinant(world);
  if (!std::isfinite(det) || std::abs(det) < 1e-20f) return std::nullopt;
  // Cast in the mesh's own space: one matrix for the ray instead of one per vertex.
  const glm::mat4 to_local = glm::inverse(world);
  const glm::vec3 origin = glm::vec3(to_local * glm::vec4(ray.origin, 1.0f));
  const glm::vec3 dir = glm::vec3(to_local * glm::vec4(ray.direction, 0.0f));

  std::optional<TriangleHit> best;
  std::size_t best_triangle = 0;
  const std::size_t triangles = mesh.primitive_count();
  for (std::size_t i = 0; i < triangles; ++i) {
    const glm::vec3 a = mesh.positions[mesh.element(3 * i)];
    const glm::vec3 b = mesh.positions[mesh.element(3 * i + 1)];
    const glm::vec3 c = mesh.positions[mesh.element(3 * i + 2)];
    auto hit = intersect(origin, dir, a, b, c);
    if (hit && (!best || hit->t < best->t)) {
      best = hit;
      best_triangle = i;
    }
  }
  if (!best) return std::nullopt;

  const std::uint32_t ia = mesh.element(3 * best_triangle);
  const std::uint32_t ib = mesh.element(3 * best_triangle + 1);
  const std::uint32_t ic = mesh.element(3 * best_triangle + 2);
  const float w = 1.0f - best->u - best->v;
  RayMeshHit out;
  out.triangle = best_triangle;
  const glm::vec3 local = origin + dir * best->t;
  out.position = glm::vec3(world * glm::vec4(local, 1.0f));
  out.distance = glm::length(out.position - ray.origin);

  glm::vec3 n;
  if (!mesh.normals.empty()) {
    n = mesh.normals[ia] * w + mesh.normals[ib] * best->u + mesh.normals[ic] * best->v;
  } else {
    n = glm::cross(mesh.positions[ib] - mesh.positions[ia],
                   mesh.positions[ic] - mesh.positions[ia]);
  }
  // Normals go through the inverse transpose, so non-uniform scale keeps them perpendicular.
  n = glm::vec3(glm::transpose(to_local) * glm::vec4(n, 0.0f));
  const float len = glm::length(n);
  out.normal = len > 0.0f ? n / len : glm::vec3(0.0f);
  if (!mesh.uvs.empty()) {
    out.uv = mesh.uvs[ia] * w + mesh.uvs[ib] * best->u + mesh.uvs[ic] * best->v;
  }
  return out;
}

}  // namespace engine::picking
