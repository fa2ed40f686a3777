#include "engine/transform/transform.h"

// Matrix decomposition lives in the extensions that glm marks experimental.
#define GLM_ENABLE_EXPERIMENTAL

#include <utility>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/matrix_decompose.hpp>

namespace engine::transform {

Transform Transform::from_matrix(const glm::mat4& m) {
  Transform out;
  glm::vec3 skew;
  glm::vec4 perspective;
  glm::decompose(m, out.scale, out.rotation, out.translation, skew, perspective);
  return out;
}

Transform Transform::looking_at(glm::vec3 target, glm::vec3 up) const {
  Transform out = *this;
  const glm::vec3 dir = target - translation;
  if (glm::dot(dir, dir) < 1e-12f) return out;  // looking at itself: keep the rotation
  glm::vec3 along_up = up;
  if (glm::length(glm::cross(glm::normalize(dir), glm::normalize(up))) < 1e-6f) {
    along_up = glm::abs(dir.y) > glm::abs(dir.z) ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
  }
  out.rotation = glm::quatLookAtRH(glm::normalize(dir), glm::normalize(along_up));
  return out;
}

glm::mat4 Transform::compute_matrix() const {
  glm::mat4 m = glm::mat4_cast(rotation);
  m[0] *= scale.x;
  m[1] *= scale.y;
  m[2] *= scale.z;
  m[3] = glm::vec4(translation, 1.0f);
  return m;
}

Transform Transform::mul_transform(const Transform& child) const {
  Transform out;
  out.translation = transform_point(child.translation);
  out.rotation = rotation * child.rotation;
  out.scale = scale * child.scale;
  return out;
}

void propagate_transforms(ecs::World& world) {
  using ecs::Entity;
  std::vector<Entity> missing;
  for (auto [e, t] : world.query<const Transform, ecs::Without<GlobalTransform>>()) {
    missing.push_back(e);
  }
  for (Entity e : missing) world.insert(e, GlobalTransform{});

  // Roots first, then each child below its parent.
  std::vector<std::pair<Entity, glm::mat4>> pending;
  for (auto [e, t, parent] : world.query<const Transform, ecs::Maybe<const ecs::Parent>>()) {
    if (!parent || !world.has<Transform>(parent->get())) pending.emplace_back(e, glm::mat4(1.0f));
  }
  while (!pending.empty()) {
    const auto [e, parent_matrix] = pending.back();
    pending.pop_back();
    const Transform* local = world.get<Transform>(e);
    const GlobalTransform* global = world.get<GlobalTransform>(e);
    if (!local || !global) continue;
    const glm::mat4 matrix = parent_matrix * local->compute_matrix();
    if (global->matrix != matrix) world.get_mut<GlobalTransform>(e)->matrix = matrix;
    for (Entity child : world.children_of(e)) pending.emplace_back(child, matrix);
  }
}

void TransformPlugin::build(app::App& app) {
  app.add_systems(app::PostStartup,
                  app::system(propagate_transforms).named("propagate_transforms"));
  app.add_systems(app::PostUpdate, app::system(propagate_transforms).named("propagate_transforms"));
}

}  // namespace engine::transform
