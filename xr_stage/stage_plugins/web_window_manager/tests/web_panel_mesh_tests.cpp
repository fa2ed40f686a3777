#include "xr_stage/stage_plugins/web_window_manager/web_panel_mesh.h"

#include <cmath>
#include <limits>
#include <numbers>

#include <gtest/gtest.h>
#include <glm/geometric.hpp>

#include "xr_stage/stage_plugins/rendering_window_manager/panel_geometry.h"

namespace xr_stage::stage_plugins::web_window_manager {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

std::uint32_t rows(float height) {
  return std::max<std::uint32_t>(static_cast<std::uint32_t>(std::max(height * 10, 0.0f)), 1);
}
std::uint32_t columns(const engine::mesh::Mesh& m, float height) {
  return static_cast<std::uint32_t>(m.vertex_count() / (rows(height) + 1)) - 1;
}

// Every triangle's winding agrees with its vertex normals, and those point towards +z.
void expect_front_faces_towards_plus_z(const engine::mesh::Mesh& m) {
  for (std::size_t t = 0; t + 2 < m.indices.size(); t += 3) {
    const auto& a = m.positions[m.indices[t]];
    const auto& b = m.positions[m.indices[t + 1]];
    const auto& c = m.positions[m.indices[t + 2]];
    const glm::vec3 face = glm::cross(b - a, c - a);
    ASSERT_GT(glm::dot(face, m.normals[m.indices[t]]), 0) << t;
    ASSERT_GE(m.normals[m.indices[t]].z, 0) << t;
  }
}

TEST(WebPanelMesh, below_a_thousandth_it_is_the_four_corner_plane_with_v_down) {
  for (const float c : {0.0009f, 0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
    const auto m = curved_panel_mesh(2, 1, c);
    ASSERT_EQ(m.vertex_count(), 4u) << c;
    EXPECT_EQ(m.positions[0], glm::vec3(-1, 0.5f, 0));
    EXPECT_EQ(m.uvs[0], glm::vec2(0, 0));  // top left
    EXPECT_EQ(m.normals[0], glm::vec3(0, 0, 1));
    expect_front_faces_towards_plus_z(m);
  }
}

TEST(WebPanelMesh, grid_counts_follow_width_curvature_and_height) {
  struct Case {
    float width, height, curvature;
    std::uint32_t columns;
  };
  const Case cases[] = {
      {2, 1, 0.001f, 8},   // just bent: at least 8 columns
      {2, 1, 0.5f, 16},    // 2 × 16 × 0.5
      {2, 1, 0.1f, 8},     // 2 × 16 × 0.2 = 6.4, raised to 8
      {10, 1, 1, 64},      // 160, lowered to 64
      {10, 0.05f, 2, 64},  // curvature 2 counts as 1; one row below 0.1 high
      {std::numeric_limits<float>::quiet_NaN(), 1, 0.5f, 8},
  };
  for (const auto& c : cases) {
    const auto m = curved_panel_mesh(c.width, c.height, c.curvature);
    EXPECT_EQ(columns(m, c.height), c.columns) << c.width << " " << c.curvature;
    EXPECT_EQ(m.indices.size(), std::size_t{rows(c.height)} * c.columns * 6);
    ASSERT_TRUE(m.validate().has_value());
  }
}

TEST(WebPanelMesh, bends_its_ends_towards_plus_z_on_the_placement_circle) {
  const auto m = curved_panel_mesh(2, 1, 0.5f);
  const float r = 4 / kPi;
  // The top-left corner: u = 0, v = 0.
  EXPECT_NEAR(m.positions[0].x, -0.900f, 1e-3);
  EXPECT_FLOAT_EQ(m.positions[0].y, 0.5f);
  EXPECT_NEAR(m.positions[0].z, 0.373f, 1e-3);
  EXPECT_EQ(m.uvs[0], glm::vec2(0, 0));
  EXPECT_NEAR(m.positions[0].x, r * std::sin(-kPi / 4), 1e-5);
  expect_front_faces_towards_plus_z(m);

  // Full curvature spans a half circle of radius width / π; 2 and 1 bend alike.
  const auto half = curved_panel_mesh(10, 1, 1);
  const auto over = curved_panel_mesh(10, 1, 2);
  EXPECT_EQ(half.positions, over.positions);
  EXPECT_NEAR(half.positions.front().x, -10 / kPi, 1e-4);
  EXPECT_NEAR(half.positions.front().z, 10 / kPi, 1e-4);
  EXPECT_NEAR(half.positions[64].x, 10 / kPi, 1e-4);
  EXPECT_NEAR(half.normals.front().x, 1, 1e-5);
}

TEST(WebPanelMesh, monitor_panels_keep_their_own_mesh_facing_minus_z) {
  // Monitor panels carry a half turn about x; their mesh is the mirror image, with other counts.
  const auto web = curved_panel_mesh(2, 1, 0.5f);
  const auto monitor = rendering_window_manager::curved_panel_mesh(2, 1, 0.5f);
  EXPECT_NE(web.vertex_count(), monitor.vertex_count());
  EXPECT_LT(monitor.positions.front().z, 0);
  EXPECT_GT(web.positions.front().z, 0);
}

TEST(WebPillMesh, a_flat_bar_is_a_strip_with_round_caps_and_a_bent_one_keeps_its_count) {
  const auto flat = curved_pill_mesh(0.4f, 0.05f, 0);
  ASSERT_EQ(flat.vertex_count(), 111u);
  EXPECT_EQ(flat.indices.size(), 128u * 3);
  EXPECT_NEAR(flat.positions[0].x, -0.175f, 1e-6);
  EXPECT_NEAR(flat.positions[24].x, 0.175f, 1e-6);
  const auto box = flat.compute_aabb();
  EXPECT_NEAR(box.min.x, -0.2f, 1e-6);
  EXPECT_NEAR(box.max.x, 0.2f, 1e-6);
  EXPECT_FLOAT_EQ(box.max.z - box.min.z, 0);
  expect_front_faces_towards_plus_z(flat);

  const auto bent = curved_pill_mesh(0.4f, 0.05f, 1);
  ASSERT_EQ(bent.vertex_count(), 111u);
  // Bent over its own length: the ends lie on the half circle of radius length / π.
  EXPECT_NEAR(bent.compute_aabb().max.x, 0.4f / kPi, 1e-4);
  expect_front_faces_towards_plus_z(bent);
  // A bar thicker than long is one disc.
  EXPECT_EQ(curved_pill_mesh(0.02f, 0.05f, 0).vertex_count(), 111u);
}

}  // namespace
}  // namespace xr_stage::stage_plugins::web_window_manager
