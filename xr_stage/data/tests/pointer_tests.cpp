#include "xr_stage/data/pointer.h"

#include <cmath>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/transform/transform.h"
#include "engine/window/window.h"
#include "shared/test_support/log_capture.h"

namespace xr_stage::data {
namespace {

using engine::ecs::Entity;
using engine::render::Ray3d;

VideoRendererInfo panel_info(float w, float h, float curvature, std::uint32_t pw = 1920,
                             std::uint32_t ph = 1080) {
  VideoRendererInfo info;
  info.size = {w, h};
  info.curvature = curvature;
  info.rendering_window.width = pw;
  info.rendering_window.height = ph;
  return info;
}

Ray3d ray(glm::vec3 origin, glm::vec3 direction) { return {origin, glm::normalize(direction)}; }

TEST(IntersectPanel, flat_panels_hit_inside_their_inclusive_edges) {
  struct Case {
    const char* what;
    Ray3d ray;
    float curvature;
    std::optional<std::tuple<float, float, float>> hit;  // t, u, v
  };
  const std::vector<Case> cases{
      {"inside", ray({0.5f, 0.25f, -5}, {0, 0, 1}), 0.0f, std::tuple(5.0f, 0.75f, 0.75f)},
      {"corner", ray({1, 0.5f, -5}, {0, 0, 1}), 0.0f, std::tuple(5.0f, 1.0f, 1.0f)},
      {"just outside", ray({1.001f, 0, -5}, {0, 0, 1}), 0.0f, std::nullopt},
      {"parallel", ray({-5, 0, 0.5f}, {1, 0, 0}), 0.0f, std::nullopt},
      {"nearer than 0.05", ray({0, 0, -0.01f}, {0, 0, 1}), 0.0f, std::nullopt},
      {"behind the ray", ray({0, 0, 5}, {0, 0, 1}), 0.0f, std::nullopt},
      {"bend below the flat limit", ray({0.5f, 0.25f, -5}, {0, 0, 1}), 0.00003f,
       std::tuple(5.0f, 0.75f, 0.75f)},
      {"negative bend is flat", ray({0.5f, 0.25f, -5}, {0, 0, 1}), -0.2f,
       std::tuple(5.0f, 0.75f, 0.75f)},
  };
  for (const auto& c : cases) {
    const auto hit = intersect_panel(c.ray, glm::mat4(1.0f), panel_info(2, 1, c.curvature));
    ASSERT_EQ(hit.has_value(), c.hit.has_value()) << c.what;
    if (!hit) continue;
    EXPECT_NEAR(hit->t, std::get<0>(*c.hit), 1e-4f) << c.what;
    EXPECT_NEAR(hit->u, std::get<1>(*c.hit), 1e-4f) << c.what;
    EXPECT_NEAR(hit->v, std::get<2>(*c.hit), 1e-4f) << c.what;
  }
  EXPECT_FALSE(intersect_panel(ray({0, 0, -5}, {0, 0, 1}), glm::mat4(1.0f), panel_info(0, 1, 0)));
}

TEST(IntersectPanel, a_half_cylinder_is_hit_on_its_arc) {
  const float r = 2.0f / 3.1415927f;  // width 2 bent into half a circle
  // From behind the axis the ray meets the far side of the circle first, outside the arc.
  const auto centre =
      intersect_panel(ray({0, 0, -5}, {0, 0, 1}), glm::mat4(1.0f), panel_info(2, 1, 1));
  ASSERT_TRUE(centre);
  EXPECT_NEAR(centre->t, 5.0f, 1e-4f);
  EXPECT_NEAR(centre->u, 0.5f, 1e-4f);
  // A quarter of the way round the arc: angle -pi/4 from the axis.
  const glm::vec3 quarter{r * std::sin(-0.785398f), 0.2f, -r * (1 - std::cos(-0.785398f))};
  const auto side = intersect_panel(ray(quarter + glm::vec3(0, 0, 4), {0, 0, -1}), glm::mat4(1.0f),
                                    panel_info(2, 1, 1));
  ASSERT_TRUE(side);
  EXPECT_NEAR(side->u, 0.25f, 1e-3f);
  EXPECT_NEAR(side->v, 0.7f, 1e-4f);
  // Bends above 1 are a half cylinder too.
  const auto over = intersect_panel(ray(quarter + glm::vec3(0, 0, 4), {0, 0, -1}), glm::mat4(1.0f),
                                    panel_info(2, 1, 1.5f));
  ASSERT_TRUE(over);
  EXPECT_NEAR(over->u, side->u, 1e-6f);
}

TEST(IntersectPanel, works_in_the_panels_own_frame) {
  // Panels carry a half turn about x, so the world's up is the image's top row (small v).
  glm::mat4 m = glm::translate(glm::mat4(1.0f), {0, 0, -3});
  m = glm::rotate(m, 3.1415927f, {1, 0, 0});
  const auto hit = intersect_panel(ray({0.5f, 0.25f, 5}, {0, 0, -1}), m, panel_info(2, 1, 0));
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->t, 8.0f, 1e-4f);
  EXPECT_NEAR(hit->u, 0.75f, 1e-4f);
  EXPECT_NEAR(hit->v, 0.25f, 1e-4f);
}

class PointerPos : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::window::Window w;
    w.resolution.set_physical_resolution(800, 600);
    window = world.spawn(w, engine::window::PrimaryWindow{});
    engine::render::Camera cam;
    cam.target_size = glm::uvec2(800, 600);
    engine::render::PerspectiveProjection p;
    p.fov = 3.1415927f / 2;
    p.aspect_ratio = 800.0f / 600.0f;
    world.spawn(cam, engine::render::Projection::perspective(p),
                engine::transform::GlobalTransform{glm::translate(glm::mat4(1.0f), {0, 0, 5})});
    glm::mat4 m = glm::rotate(glm::mat4(1.0f), 3.1415927f, {1, 0, 0});
    panel = world.spawn(engine::transform::GlobalTransform{m}, panel_info(4, 2, 0));
  }
  std::optional<PanelPointer> at(Entity target, glm::vec2 p) {
    return pointer_pos(world, target, engine::picking::Location{window, p});
  }
  engine::ecs::World world;
  Entity window;
  Entity panel;
};

TEST_F(PointerPos, maps_the_hit_to_the_windows_pixels_from_its_top_left) {
  const auto centre = at(panel, {400, 300});
  ASSERT_TRUE(centre);
  EXPECT_EQ(centre->panel, panel);
  EXPECT_NEAR(centre->position.x, 960.0f, 0.5f);
  EXPECT_NEAR(centre->position.y, 540.0f, 0.5f);
  const auto upper_left = at(panel, {380, 290});
  ASSERT_TRUE(upper_left);
  EXPECT_LT(upper_left->position.x, 950.0f);
  EXPECT_LT(upper_left->position.y, 530.0f);
  EXPECT_FALSE(at(panel, {0, 0}));  // beside the panel
}

TEST_F(PointerPos, a_window_without_a_size_maps_to_the_captured_frame) {
  auto& info = *world.get_mut<VideoRendererInfo>(panel);
  info.rendering_window.height = 0;
  info.pixel_width = 640;
  info.pixel_height = 360;
  const auto centre = at(panel, {400, 300});
  ASSERT_TRUE(centre);
  EXPECT_NEAR(centre->position.x, 320.0f, 0.5f);
  EXPECT_NEAR(centre->position.y, 180.0f, 0.5f);
}

TEST_F(PointerPos, children_resolve_to_their_panel_and_strangers_to_nothing) {
  const Entity bar = world.spawn(engine::ecs::Parent(panel));
  const Entity notch = world.spawn(engine::ecs::Parent(bar));
  EXPECT_EQ(find_display_view(world, notch), panel);
  const auto hit = at(notch, {400, 300});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->panel, panel);

  test_support::LogCapture logs;
  const Entity stranger = world.spawn(engine::ecs::Parent(world.spawn()));
  EXPECT_FALSE(at(stranger, {400, 300}));
  EXPECT_TRUE(logs.of("xr_stage::data::pointer").empty());
  // A panel without a place is an error worth a line.
  const Entity lost = world.spawn(panel_info(4, 2, 0));
  EXPECT_FALSE(at(lost, {400, 300}));
  EXPECT_EQ(logs.count("xr_stage::data::pointer", "error|Display view not found in pointer_pos"),
            1u);
}

}  // namespace
}  // namespace xr_stage::data
