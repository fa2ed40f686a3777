#include "engine/mesh/mesh.h"

#include <gtest/gtest.h>

#include <glm/gtc/epsilon.hpp>

namespace engine::mesh {
namespace {

// The face normal of triangle t by its winding (counter-clockwise is the front).
glm::vec3 winding_normal(const Mesh& m, std::size_t t) {
  const auto& a = m.positions[m.element(t * 3)];
  const auto& b = m.positions[m.element(t * 3 + 1)];
  const auto& c = m.positions[m.element(t * 3 + 2)];
  return glm::cross(b - a, c - a);
}

TEST(MeshValidate, refuses_malformed_meshes) {
  struct Case {
    const char* name;
    Mesh mesh;
    MeshError::Kind kind;
  };
  Mesh short_uvs = rectangle(1, 1);
  short_uvs.uvs.pop_back();
  Mesh bad_index = rectangle(1, 1);
  bad_index.indices[4] = 4;
  Mesh half_triangle = rectangle(1, 1);
  half_triangle.indices.pop_back();
  Mesh odd_lines = line_list(std::vector<glm::vec3>{{0, 0, 0}, {1, 0, 0}}, glm::vec4(1));
  odd_lines.positions.emplace_back(2, 0, 0);
  odd_lines.colors.emplace_back(1.0f);
  const Case cases[] = {
      {"uvs shorter than positions", short_uvs, MeshError::Kind::AttributeLength},
      {"index past the vertices", bad_index, MeshError::Kind::IndexOutOfRange},
      {"five indices for triangles", half_triangle, MeshError::Kind::IncompletePrimitive},
      {"three vertices for lines", odd_lines, MeshError::Kind::IncompletePrimitive},
  };
  for (const auto& c : cases) {
    const auto r = c.mesh.validate();
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error().kind, c.kind) << c.name;
    EXPECT_FALSE(r.error().text.empty()) << c.name;
  }
  EXPECT_TRUE(rectangle(2, 1).validate());
  EXPECT_TRUE(sphere(1).validate());
  EXPECT_TRUE(Mesh{}.validate());
}

TEST(MeshBuilders, rectangle_faces_plus_z_with_image_order_uvs) {
  const Mesh m = rectangle(4.0f, 2.0f);
  ASSERT_EQ(m.primitive_count(), 2u);
  for (std::size_t t = 0; t < 2; ++t) {
    const glm::vec3 n = winding_normal(m, t);
    EXPECT_GT(n.z, 0.0f);
    EXPECT_FLOAT_EQ(n.x, 0.0f);
  }
  const Aabb box = m.compute_aabb();
  EXPECT_EQ(box.min, glm::vec3(-2, -1, 0));
  EXPECT_EQ(box.max, glm::vec3(2, 1, 0));
  // uv (0, 0) is the top-left corner, (1, 1) the bottom-right.
  for (std::size_t i = 0; i < m.vertex_count(); ++i) {
    EXPECT_EQ(m.uvs[i].x, m.positions[i].x < 0 ? 0.0f : 1.0f);
    EXPECT_EQ(m.uvs[i].y, m.positions[i].y > 0 ? 0.0f : 1.0f);
  }
}

TEST(MeshBuilders, circle_is_a_fan_facing_plus_z_with_image_order_uvs) {
  const Mesh m = circle(0.5f, 32);
  ASSERT_TRUE(m.validate());
  ASSERT_EQ(m.primitive_count(), 32u);
  for (std::size_t t = 0; t < 32; ++t) EXPECT_GT(winding_normal(m, t).z, 0.0f);
  EXPECT_EQ(m.positions[0], glm::vec3(0.0f));
  for (std::size_t i = 1; i < m.vertex_count(); ++i) {
    EXPECT_NEAR(glm::length(m.positions[i]), 0.5f, 1e-6f);
    // The uv of a rim point is where it lies on a square image, top row first.
    EXPECT_NEAR(m.uvs[i].x, 0.5f + m.positions[i].x, 1e-6f);
    EXPECT_NEAR(m.uvs[i].y, 0.5f - m.positions[i].y, 1e-6f);
  }
}

TEST(MeshBuilders, sphere_is_closed_outward_and_without_degenerate_triangles) {
  const float radius = 2.5f;
  const Mesh m = sphere(radius, 12, 6);
  ASSERT_TRUE(m.validate());
  // 12 sectors × 6 stacks, minus one triangle per sector at each pole.
  EXPECT_EQ(m.primitive_count(), 12u * 6u * 2u - 2u * 12u);
  for (std::size_t i = 0; i < m.vertex_count(); ++i) {
    EXPECT_NEAR(glm::length(m.positions[i]), radius, 1e-5f);
    EXPECT_NEAR(glm::dot(m.normals[i], m.positions[i] / radius), 1.0f, 1e-5f);
  }
  for (std::size_t t = 0; t < m.primitive_count(); ++t) {
    const glm::vec3 n = winding_normal(m, t);
    const glm::vec3 centre = (m.positions[m.element(t * 3)] + m.positions[m.element(t * 3 + 1)] +
                              m.positions[m.element(t * 3 + 2)]) /
                             3.0f;
    EXPECT_GT(glm::length(n), 1e-6f) << "triangle " << t;
    EXPECT_GT(glm::dot(n, centre), 0.0f) << "triangle " << t << " faces inwards";
  }
  // Too few segments are raised to the least that still makes a solid.
  EXPECT_EQ(sphere(1.0f, 0, 0).primitive_count(), 3u * 2u * 2u - 2u * 3u);
}

TEST(MeshBuilders, line_lists_pair_points_and_drop_an_odd_last_point) {
  const std::vector<glm::vec3> points{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {5, 5, 5}};
  const Mesh m = line_list(points, glm::vec4(1, 0, 0, 1));
  EXPECT_EQ(m.topology, Topology::Lines);
  EXPECT_EQ(m.primitive_count(), 2u);
  EXPECT_EQ(m.colors.size(), 4u);
  EXPECT_TRUE(m.validate());

  const LineSegment segs[] = {{{0, 0, 0}, {0, 2, 0}, {0, 1, 0, 1}}};
  const Mesh one = line_list(segs);
  EXPECT_EQ(one.positions[1], glm::vec3(0, 2, 0));
  EXPECT_EQ(one.colors[1], glm::vec4(0, 1, 0, 1));
}

TEST(MeshNormals, computed_normals_follow_the_winding) {
  Mesh m = rectangle(1, 1);
  m.normals.clear();
  m.compute_normals();
  ASSERT_EQ(m.normals.size(), 4u);
  for (const auto& n : m.normals) {
    EXPECT_TRUE(glm::all(glm::epsilonEqual(n, glm::vec3(0, 0, 1), 1e-6f)));
  }
  Mesh lines = line_list(std::vector<glm::vec3>{{0, 0, 0}, {1, 0, 0}}, glm::vec4(1));
  lines.compute_normals();
  EXPECT_TRUE(lines.normals.empty());
}

}  // namespace
}  // namespace engine::mesh
