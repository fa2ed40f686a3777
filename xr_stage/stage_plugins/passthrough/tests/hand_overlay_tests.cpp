#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/app/app.h"
#include "engine/render/camera.h"
#include "engine/render/gizmos.h"
#include "engine/time/time.h"
#include "shared/persistent_store/persistent_store.h"
#include "shared/test_support/temp_folder.h"
#include "xr_stage/data/app_settings.h"
#include "xr_stage/data/app_state.h"
#include "xr_stage/data/hand_tracking_settings.h"
#include "xr_stage/stage_plugins/passthrough/landmark_ray.h"
#include "xr_stage/stage_plugins/passthrough/passthrough_hand_tracking.h"
#include "xr_stage/stage_plugins/rendering_window_manager/rendering_window_manager.h"
#include "xr_stage/testing/posed_hands.h"

namespace xr_stage::stage_plugins::passthrough {
namespace {

using engine::transform::GlobalTransform;

constexpr float kFov45 = 0.7853982f;
const float kPlaneHeight = 120.0f * std::tan(kFov45 / 2.0f);  // at a passthrough angle of 90

GlobalTransform at(glm::vec3 p, float yaw = 0.0f) {
  return GlobalTransform{glm::rotate(glm::translate(glm::mat4(1.0f), p), yaw, {0, 1, 0})};
}

void expect_near(glm::vec3 got, glm::vec3 want, const std::string& what) {
  EXPECT_NEAR(got.x, want.x, 1e-3f) << what;
  EXPECT_NEAR(got.y, want.y, 1e-3f) << what;
  EXPECT_NEAR(got.z, want.z, 1e-3f) << what;
}

struct RayCase {
  std::string name;
  glm::vec2 pixel;
  float passthrough_fov;
  GlobalTransform background;
  glm::vec3 origin;
  glm::vec3 point;
  glm::vec3 direction;
};

TEST(LandmarkRay, maps_frame_pixels_onto_the_background_plane) {
  const float s = kPlaneHeight;
  const float a = 1280.0f / 720.0f;
  const float s30 = 120.0f * std::tan(0.3926991f) * std::tan(kFov45 / 2.0f);  // 45 degrees
  const float s170 = 120.0f * std::tan(1.4835299f) * std::tan(kFov45 / 2.0f);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const glm::vec3 ahead{0, 0, -1};
  for (const auto& c : std::vector<RayCase>{
           {"centre", {640, 360}, 90, at({0, 0, -60}), {0, 0, 0}, {0, 0, -60}, ahead},
           {"top_left",
            {0, 0},
            90,
            at({0, 0, -60}),
            {0, 0, 0},
            {-0.5f * a * s, 0.5f * s, -60},
            glm::normalize(glm::vec3(-0.5f * a * s, 0.5f * s, -60))},
           {"fov_30_acts_as_45",
            {1280, 720},
            30,
            at({0, 0, -60}),
            {0, 0, 0},
            {0.5f * a * s30, -0.5f * s30, -60},
            glm::normalize(glm::vec3(0.5f * a * s30, -0.5f * s30, -60))},
           {"fov_200_acts_as_170",
            {640, 0},
            200,
            at({0, 0, -60}),
            {0, 0, 0},
            {0, 0.5f * s170, -60},
            glm::normalize(glm::vec3(0, 0.5f * s170, -60))},
           {"nan_fov_acts_as_45",
            {1280, 720},
            nan,
            at({0, 0, -60}),
            {0, 0, 0},
            {0.5f * a * s30, -0.5f * s30, -60},
            glm::normalize(glm::vec3(0.5f * a * s30, -0.5f * s30, -60))},
           {"turned_plane",
            {1280, 360},
            90,
            at({-60, 0, 0}, 1.5707964f),
            {0, 0, 0},
            {-60, 0, -0.5f * a * s},
            glm::normalize(glm::vec3(-60, 0, -0.5f * a * s))},
           {"origin_on_the_point",
            {640, 360},
            90,
            at({0, 0, -60}),
            {0, 0, -60},
            {0, 0, -60},
            ahead},
       }) {
    const auto ray = landmark_ray(c.pixel.x, c.pixel.y, 1280, 720, c.origin, c.background,
                                  c.passthrough_fov, kFov45);
    expect_near(ray.point, c.point, c.name + " point");
    expect_near(ray.direction, c.direction, c.name + " direction");
    expect_near(ray.origin, c.origin, c.name + " origin");
  }
}

data::VideoRendererInfo panel_info(float w = 4.0f, float h = 2.25f) {
  data::VideoRendererInfo info;
  info.size = {w, h};
  info.pixel_width = 1920;
  info.pixel_height = 1080;
  return info;
}

TEST(PanelRaycast, finds_the_nearest_panel_the_ray_meets) {
  const auto info = panel_info();
  const auto tiny = panel_info(0.0f, 2.0f);
  const engine::ecs::Entity a{1, 0}, b{2, 0}, c{3, 0};
  const auto background = at({0, 0, -60});
  data::AppSettings settings;
  auto cast = [&](glm::vec2 px, std::vector<PanelTarget> panels) {
    return raycast_landmark_to_panels(px.x, px.y, 1280, 720, GlobalTransform{}, background,
                                      settings, kFov45, {0, 0, 0}, panels);
  };
  const auto hit = cast({640, 360}, {{a, at({0, 0, -5}), &info}});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->panel, a);
  EXPECT_NEAR(hit->pixel.x, 960.0f, 1e-3f);
  EXPECT_NEAR(hit->pixel.y, 540.0f, 1e-3f);
  expect_near(hit->point, {0, 0, -4.92f}, "pulled towards the viewer");

  EXPECT_FALSE(cast({640, 360}, {{a, at({0, 0, 5}), &info}}));               // behind the camera
  EXPECT_FALSE(cast({640, 360}, {{a, at({0, 0, -5}, 1.5707964f), &info}}));  // edge-on
  EXPECT_FALSE(cast({640, 360}, {{a, at({0, 0, -5}), &tiny}}));
  EXPECT_FALSE(cast({20, 360}, {{a, at({0, 0, -5}), &info}}));  // beside it
  // The nearer along the ray wins; at equal distance the first in the list.
  EXPECT_EQ(cast({640, 360}, {{a, at({0, 0, -8}), &info}, {b, at({0, 0, -5}), &info}})->panel, b);
  EXPECT_EQ(cast({640, 360}, {{c, at({0, 0, -5}), &info}, {b, at({0, 0, -5}), &info}})->panel, c);
  // A frame of size 0 counts as 1 × 1: its only pixel row and column are the centre.
  EXPECT_TRUE(raycast_landmark_to_panels(0.5f, 0.5f, 0, 0, GlobalTransform{}, background, settings,
                                         kFov45, {0, 0, 0},
                                         std::vector<PanelTarget>{{a, at({0, 0, -5}), &info}}));
}

TEST(HandOverlay, draws_in_front_of_the_nearest_panel_within_limits) {
  struct Case {
    std::vector<float> panels;
    float distance;
  };
  for (const auto& c : {Case{{}, 2.92f}, Case{{1.5f}, 1.42f}, Case{{0.8f}, 0.75f},
                        Case{{0.5f}, 2.92f}, Case{{4.0f}, 2.92f}, Case{{2.0f, 1.5f}, 1.42f},
                        Case{{std::numeric_limits<float>::infinity()}, 2.92f}}) {
    EXPECT_NEAR(hand_drawing_distance(c.panels), c.distance, 1e-5f);
  }
  EXPECT_EQ(hand_color(hd::Handedness::Left), engine::render::Color::rgba(0.2f, 0.9f, 1.0f));
  EXPECT_EQ(hand_color(hd::Handedness::Right), engine::render::Color::rgba(0.2f, 1.0f, 0.4f));
  EXPECT_EQ(hand_color(std::nullopt), engine::render::Color::rgba(0.9f, 0.9f, 0.2f));
}

class HandGizmos : public ::testing::Test {
 protected:
  HandGizmos() {
    auto& world = app.world();
    app.add_plugins(engine::time::TimePlugin{});
    xr_stage::testing::insert_default_settings(world, temp.path());
    engine::render::PerspectiveProjection p;
    p.fov = kFov45;
    data::AppState state;
    state.camera_entity =
        world.spawn(engine::render::Projection::perspective(p), GlobalTransform{});
    world.insert_resource(state);
    world.spawn(PassthroughBackground{}, at({0, 0, -60}));
    world.init_resource<engine::render::Gizmos>();
    app.add_plugins(PassthroughHandTrackingPlugin{});
  }

  // Draws one frame of `hands` (bypassing the stabiliser, which has no channels here).
  const std::vector<engine::render::Gizmos::Vertex>& draw(std::vector<hd::TrackedHand> hands) {
    auto& world = app.world();
    world.resource_mut<engine::render::Gizmos>().clear();
    world.resource_mut<PassthroughHandTrackingResource>() = {std::move(hands), 1280, 720};
    draw_hand_gizmos(world);
    return world.resource<engine::render::Gizmos>().vertices();
  }

  test_support::TempFolder temp;
  engine::app::App app;
};

constexpr std::size_t kSphereVertices = 3 * 32 * 2;

TEST_F(HandGizmos, a_hand_is_23_bones_and_21_spheres_at_the_drawing_distance) {
  const auto hand = xr_stage::testing::posed_hand("open");
  const auto& v = draw({hand});
  ASSERT_EQ(v.size(), 23u * 2 + 21u * kSphereVertices);
  for (std::size_t i = 0; i < 46; ++i) {
    EXPECT_NEAR(glm::length(v[i].position), 2.92f, 1e-4f);
    EXPECT_EQ(v[i].color, hand_color(hd::Handedness::Right).to_vec4());
  }
  // The wrist's sphere: palm 80 of 1280 pixels, so radius 2.92 × 0.0625 × 0.035.
  const glm::vec3 wrist = v[0].position;
  EXPECT_NEAR(glm::distance(v[46].position, wrist), 2.92f * 0.0625f * 0.035f, 1e-5f);
}

TEST_F(HandGizmos, a_hand_without_its_knuckles_gets_the_smallest_spheres) {
  auto hand = xr_stage::testing::posed_hand("open", {}, 17);
  hand.handedness.reset();
  const auto& v = draw({hand});
  // Bones touching landmark 17 are left out: (0,17), (17,18), (13,17).
  ASSERT_EQ(v.size(), 20u * 2 + 20u * kSphereVertices);
  EXPECT_EQ(v[0].color, hand_color(std::nullopt).to_vec4());
  EXPECT_NEAR(glm::distance(v[40].position, v[0].position), 0.001022f, 1e-6f);
}

TEST_F(HandGizmos, nothing_is_drawn_without_one_plane_or_a_camera) {
  app.world().spawn(PassthroughBackground{}, at({0, 0, -60}));
  EXPECT_TRUE(draw({xr_stage::testing::posed_hand("open")}).empty());
  EXPECT_TRUE(draw({}).empty());
}

TEST_F(HandGizmos, panels_pull_the_hands_nearer) {
  auto info = panel_info();
  app.world().spawn(info, rendering_window_manager::GpuVideoRenderer{}, at({0, 0, -1.5f}));
  const auto& v = draw({xr_stage::testing::posed_hand("open")});
  ASSERT_FALSE(v.empty());
  EXPECT_NEAR(glm::length(v[0].position), 1.42f, 1e-4f);
}

}  // namespace
}  // namespace xr_stage::stage_plugins::passthrough
