#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/picking/ray_cast.h"

namespace engine::picking {
namespace {

constexpr float kPi = 3.14159265f;

void expect_near(glm::vec3 a, glm::vec3 b) {
  EXPECT_NEAR(a.x, b.x, 1e-4f);
  EXPECT_NEAR(a.y, b.y, 1e-4f);
  EXPECT_NEAR(a.z, b.z, 1e-4f);
}

struct QuadCase {
  const char* name;
  Ray3d ray;
  bool hits;
  glm::vec3 position{0.0f};
  glm::vec2 uv{0.0f};
};

// A 2 × 2 rectangle at the origin facing +z; uv (0, 0) at its top-left corner.
TEST(RayCast, rectangle_hits_and_misses) {
  const mesh::Mesh quad = mesh::rectangle(2.0f, 2.0f);
  const QuadCase cases[] = {
      {"centre", {{0, 0, 5}, {0, 0, -1}}, true, {0, 0, 0}, {0.5f, 0.5f}},
      {"upper_right", {{0.5f, 0.5f, 5}, {0, 0, -1}}, true, {0.5f, 0.5f, 0}, {0.75f, 0.25f}},
      {"corner_is_inside", {{1, 1, 5}, {0, 0, -1}}, true, {1, 1, 0}, {1.0f, 0.0f}},
      {"back_face", {{0, -0.5f, -5}, {0, 0, 1}}, true, {0, -0.5f, 0}, {0.5f, 0.75f}},
      {"outside", {{1.01f, 0, 5}, {0, 0, -1}}, false},
      {"parallel_in_plane", {{-5, 0, 0}, {1, 0, 0}}, false},
      {"pointing_away", {{0, 0, 5}, {0, 0, 1}}, false},
  };
  for (const QuadCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto hit = ray_mesh_intersection(c.ray, quad, glm::mat4(1.0f));
    ASSERT_EQ(hit.has_value(), c.hits);
    if (!hit) continue;
    expect_near(hit->position, c.position);
    EXPECT_NEAR(hit->distance, glm::length(c.position - c.ray.origin), 1e-4f);
    expect_near(hit->normal, {0, 0, 1});
    ASSERT_TRUE(hit->uv.has_value());
    EXPECT_NEAR(hit->uv->x, c.uv.x, 1e-4f);
    EXPECT_NEAR(hit->uv->y, c.uv.y, 1e-4f);
  }
}

TEST(RayCast, transformed_mesh_hits_in_world_space) {
  // Scaled to 4 wide, turned to face +x, moved to z = -3.
  glm::mat4 m = glm::translate(glm::mat4(1.0f), {0, 0, -3});
  m = glm::rotate(m, kPi / 2, {0, 1, 0});
  m = glm::scale(m, {2, 1, 1});
  const Ray3d ray{{5, 0.5f, -4.5f}, {-1, 0, 0}};
  const auto hit = ray_mesh_intersection(ray, mesh::rectangle(2.0f, 2.0f), m);
  ASSERT_TRUE(hit);
  expect_near(hit->position, {0, 0.5f, -4.5f});
  EXPECT_NEAR(hit->distance, 5.0f, 1e-4f);
  expect_near(hit->normal, {1, 0, 0});
  EXPECT_NEAR(hit->uv->x, 0.875f, 1e-4f);
  EXPECT_NEAR(hit->uv->y, 0.25f, 1e-4f);
  // Just past the scaled edge.
  EXPECT_FALSE(ray_mesh_intersection({{5, 0, -5.01f}, {-1, 0, 0}}, mesh::rectangle(2.0f, 2.0f), m));
}

TEST(RayCast, nearest_of_several_triangles_and_unusable_inputs) {
  const auto sphere = mesh::sphere(1.0f, 32, 16);
  const auto hit = ray_mesh_intersection({{0.1f, 0.1f, 5}, {0, 0, -1}}, sphere, glm::mat4(1.0f));
  ASSERT_TRUE(hit);
  EXPECT_GT(hit->position.z, 0.9f) << "the near side, not the far one";
  EXPECT_NEAR(hit->distance, 5.0f - hit->position.z, 1e-4f);
  EXPECT_GT(hit->normal.z, 0.9f);

  // A mesh without normals or uvs: the face normal, no uv.
  mesh::Mesh bare;
  bare.positions = {{-1, -1, 0}, {1, -1, 0}, {0, 1, 0}};
  const auto face = ray_mesh_intersection({{0, 0, -2}, {0, 0, 1}}, bare, glm::mat4(1.0f));
  ASSERT_TRUE(face);
  expect_near(face->normal, {0, 0, 1});
  EXPECT_FALSE(face->uv.has_value());

  const Ray3d straight{{0, 0, 5}, {0, 0, -1}};
  const glm::mat4 flat = glm::scale(glm::mat4(1.0f), {1, 1, 0});
  EXPECT_FALSE(ray_mesh_intersection(straight, mesh::quad(), flat));
  const glm::vec3 line[] = {{-1, 0, 0}, {1, 0, 0}};
  EXPECT_FALSE(
      ray_mesh_intersection(straight, mesh::line_list(line, glm::vec4(1.0f)), glm::mat4(1.0f)));
  mesh::Mesh broken = mesh::quad();
  broken.indices.push_back(99);
  broken.indices.push_back(0);
  broken.indices.push_back(1);
  EXPECT_FALSE(ray_mesh_intersection(straight, broken, glm::mat4(1.0f)));
}

TEST(RayCast, tiny_triangles_still_hit) {
  const auto hit = ray_mesh_intersection({{0, 0, 1}, {0, 0, -1}}, mesh::rectangle(0.001f, 0.001f),
                                         glm::mat4(1.0f));
  EXPECT_TRUE(hit);
}

}  // namespace
}  // namespace engine::picking
