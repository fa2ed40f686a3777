#include "xr_stage/stage_plugins/rendering_window_manager/panel_geometry.h"

#include <cmath>
#include <limits>
#include <numbers>

#include <gtest/gtest.h>

namespace xr_stage::stage_plugins::rendering_window_manager {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

common_kox::data::RenderingWindow window(std::uint32_t w, std::uint32_t h) {
  common_kox::data::RenderingWindow out;
  out.width = w;
  out.height = h;
  return out;
}

std::uint32_t columns(const engine::mesh::Mesh& m, float height) {
  const auto rows = static_cast<std::uint32_t>(std::max(1.0f, std::floor(height * 10)));
  return static_cast<std::uint32_t>(m.vertex_count() / (rows + 1)) - 1;
}

TEST(PanelWorldSize, longer_side_follows_the_field_of_view) {
  auto [w, h] = panel_world_size(window(1920, 1080), 25);
  EXPECT_FLOAT_EQ(w, 3.3333335f);
  EXPECT_FLOAT_EQ(h, 1.8750001f);
  std::tie(w, h) = panel_world_size(window(1080, 1920), 25);
  EXPECT_FLOAT_EQ(w, 1.8750001f);
  EXPECT_FLOAT_EQ(h, 3.3333335f);
  std::tie(w, h) = panel_world_size(window(1920, 1080), 45);
  EXPECT_FLOAT_EQ(w, 6.0f);
  EXPECT_FLOAT_EQ(h, 3.375f);
}

TEST(ChromeScale, clamps_between_bounds) {
  EXPECT_FLOAT_EQ(chrome_scale(0.5f), 0.4f);
  EXPECT_FLOAT_EQ(chrome_scale(1.0f), 0.78125f);
  EXPECT_FLOAT_EQ(chrome_scale(3.3333335f), 2.5f);
}

TEST(CurvedPanelMesh, column_and_row_counts_are_bounded) {
  struct Case {
    float width, height, curvature;
    std::uint32_t columns;
  };
  for (const Case c :
       {Case{0.2f, 1, 1, 4}, Case{10, 1, 1, 64}, Case{3, 2, 0, 4}, Case{3, 0.05f, 0.5f, 15},
        Case{std::numeric_limits<float>::quiet_NaN(), 1, 1, 4}}) {
    const auto m = curved_panel_mesh(c.width, c.height, c.curvature);
    EXPECT_EQ(columns(m, c.height), c.columns) << c.width << " " << c.curvature;
    ASSERT_TRUE(m.validate().has_value());
    EXPECT_EQ(m.normals.size(), m.vertex_count());
    EXPECT_EQ(m.uvs.size(), m.vertex_count());
  }
}

TEST(CurvedPanelMesh, full_curvature_spans_half_a_cylinder_and_larger_values_bend_the_same) {
  const float width = 3;
  const float radius = width / kPi;
  const auto m = curved_panel_mesh(width, 1, 1);
  const auto n = columns(m, 1);
  EXPECT_NEAR(m.positions.front().x, -radius, 1e-5);
  EXPECT_NEAR(m.positions.front().z, -radius, 1e-5);
  EXPECT_NEAR(m.positions[n].x, radius, 1e-5);
  EXPECT_NEAR(m.normals.front().x, -1, 1e-5);
  EXPECT_NEAR(m.normals[n].x, 1, 1e-5);
  EXPECT_FLOAT_EQ(m.positions.front().y, -0.5f);  // v = 0 at the bottom before the flip
  EXPECT_EQ(curved_panel_mesh(width, 1, 2.0f).positions, m.positions);
  for (const auto& p : curved_panel_mesh(width, 1, -1).positions) EXPECT_EQ(p.z, 0);
}

TEST(RoundedBarMesh, always_has_the_same_shape_and_stays_finite) {
  for (const auto& [w, h, c] :
       {std::tuple{1.0f, 0.1f, 0.0f}, {0.05f, 0.1f, 0.5f}, {0.6f, 0.095f, 1.0f}}) {
    const auto m = rounded_bar_mesh(w, h, c);
    EXPECT_EQ(m.vertex_count(), 111u);
    EXPECT_EQ(m.primitive_count(), 128u);
    ASSERT_TRUE(m.validate().has_value());
    for (const auto& p : m.positions) {
      EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.z));
      EXPECT_LE(std::fabs(p.x), w / 2 + 1e-5f);
    }
  }
}

TEST(PanelPointTransform, maps_pixels_onto_the_surface) {
  auto p = panel_point_transform(1920, 0, 1920, 1080, 3, 2, 0);
  EXPECT_FLOAT_EQ(p.translation.x, 1.5f);
  EXPECT_FLOAT_EQ(p.translation.y, -1.0f);
  EXPECT_FLOAT_EQ(p.translation.z, -0.005f);
  EXPECT_FLOAT_EQ(glm::angle(p.rotation), 0);
  p = panel_point_transform(960, 540, 1920, 1080, 3, 2, 0.7f);
  EXPECT_NEAR(p.translation.x, 0, 1e-6);
  EXPECT_NEAR(glm::angle(p.rotation), 0, 1e-3);
  // At the right edge of a half cylinder the marker sits where the mesh edge is.
  p = panel_point_transform(1920, 540, 1920, 1080, 3, 2, 1);
  const float r = 3 / kPi;
  EXPECT_NEAR(p.translation.x, r, 1e-5);
  EXPECT_NEAR(p.translation.z, -0.005f - r, 1e-5);
  // A zero pixel size does not divide by zero.
  p = panel_point_transform(10, 10, 0, 0, 3, 2, 0);
  EXPECT_TRUE(std::isfinite(p.translation.x));
}

}  // namespace
}  // namespace xr_stage::stage_plugins::rendering_window_manager
