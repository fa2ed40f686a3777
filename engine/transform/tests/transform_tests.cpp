#include <cmath>
#include <vector>

#include <gtest/gtest.h>
#include <glm/gtc/constants.hpp>

#include "engine/transform/transform.h"

namespace engine::transform {
namespace {

using ecs::Entity;
using ecs::Parent;

void expect_near(glm::vec3 got, glm::vec3 want) {
  EXPECT_NEAR(got.x, want.x, 1e-5f);
  EXPECT_NEAR(got.y, want.y, 1e-5f);
  EXPECT_NEAR(got.z, want.z, 1e-5f);
}

glm::vec3 world_position(app::App& app, Entity e) {
  return app.world().get<GlobalTransform>(e)->translation();
}

TEST(TransformPropagation, children_follow_their_parents_place_turn_and_scale) {
  app::App app;
  app.add_plugins(TransformPlugin{});
  auto& w = app.world();
  const Entity root = w.spawn(Transform::from_xyz(1, 0, 0));
  Transform turned = Transform::from_xyz(0, 0, -1);
  turned.rotation = glm::angleAxis(glm::half_pi<float>(), glm::vec3(0, 1, 0));
  turned.scale = glm::vec3(2.0f);
  const Entity arm = w.spawn(turned, Parent(root));
  const Entity hand = w.spawn(Transform::from_xyz(0, 0, -1), Parent(arm));
  const Entity loose = w.spawn(Transform::from_xyz(0, 3, 0), Parent(w.spawn()));
  app.update();

  expect_near(world_position(app, root), {1, 0, 0});
  expect_near(world_position(app, arm), {1, 0, -1});
  // The arm turns −z into −x and doubles lengths.
  expect_near(world_position(app, hand), {-1, 0, -1});
  expect_near(world_position(app, loose), {0, 3, 0});  // its parent has no Transform

  ASSERT_TRUE(w.set_parent(hand, root));
  app.update();
  expect_near(world_position(app, hand), {1, 0, -1});
  expect_near(w.get<GlobalTransform>(arm)->compute_transform().scale, glm::vec3(2.0f));
}

TEST(TransformPropagation, global_transform_changes_only_when_the_place_moves) {
  app::App app;
  app.add_plugins(TransformPlugin{});
  const Entity root = app.world().spawn(Transform{});
  app.world().spawn(Transform::from_xyz(0, 1, 0), Parent(root));
  std::vector<std::size_t> changed;
  app.add_systems(app::Update, [&](ecs::World& w) {
    changed.push_back(w.query<const GlobalTransform, ecs::Changed<GlobalTransform>>().count());
  });
  app.add_systems(app::Update, [&](ecs::World& w) {
    if (w.local<int>()++ == 2) w.get_mut<Transform>(root)->translation.x = 5;
  });
  for (int i = 0; i < 5; ++i) app.update();
  // Frame 1 sees the first propagation (after start-up), frame 4 the move of frame 3.
  EXPECT_EQ(changed, (std::vector<std::size_t>{2, 0, 0, 2, 0}));
}

TEST(TransformMath, looking_at_turns_minus_z_towards_the_target) {
  struct Case {
    glm::vec3 from, target, forward;
  };
  const Case cases[] = {
      {{0, 0, 5}, {0, 0, 0}, {0, 0, -1}},
      {{5, 0, 0}, {0, 0, 0}, {-1, 0, 0}},
      {{0, 5, 0}, {0, 0, 0}, {0, -1, 0}},  // straight down: up is parallel, still a rotation
      {{0, 0, 0}, {0, 0, 0}, {0, 0, -1}},  // at itself: unchanged
  };
  for (const Case& k : cases) {
    const Transform t = Transform::from_translation(k.from).looking_at(k.target);
    expect_near(t.forward(), k.forward);
    EXPECT_NEAR(glm::length(t.rotation), 1.0f, 1e-5f);
  }
  const Transform camera = Transform::from_xyz(0, 0, 5).looking_at({0, 0, 0});
  expect_near(camera.up(), {0, 1, 0});
}

TEST(TransformMath, matrix_and_composed_transform_agree) {
  Transform parent = Transform::from_xyz(1, 2, 3);
  parent.rotation = glm::angleAxis(0.7f, glm::normalize(glm::vec3(1, 2, 0)));
  parent.scale = glm::vec3(1.5f);
  Transform child = Transform::from_xyz(-2, 0.5f, 4);
  child.rotation = glm::angleAxis(-1.1f, glm::vec3(0, 0, 1));
  const glm::vec3 p(0.3f, -0.2f, 1.0f);
  const glm::vec3 by_matrix =
      glm::vec3(parent.compute_matrix() * child.compute_matrix() * glm::vec4(p, 1.0f));
  expect_near(parent.mul_transform(child).transform_point(p), by_matrix);
  const Transform back = GlobalTransform{parent.compute_matrix()}.compute_transform();
  expect_near(back.translation, parent.translation);
  expect_near(back.scale, parent.scale);
}

}  // namespace
}  // namespace engine::transform
