#include "xr_stage/data/window_placement.h"

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

namespace xr_stage::data {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// A camera at the origin turned by `yaw` towards +x from -z.
PlacementTransform camera_turned(float yaw) {
  PlacementTransform t;
  t.rotation = glm::angleAxis(-yaw, glm::vec3(0, 1, 0));
  return t;
}

float yaw_of(const Placement& p) {
  return std::atan2(p.transform.translation.x, -p.transform.translation.z);
}

TEST(PlaceWindow, with_no_panel_goes_straight_ahead_at_five_and_bends_onto_the_circle) {
  PlacementRequest r;
  r.camera.translation = {0, 1.5f, 0};
  r.width = 2;
  r.curvature = 1;
  const auto p = place_window(r);
  EXPECT_NEAR(p.transform.translation.x, 0, 1e-5);
  EXPECT_FLOAT_EQ(p.transform.translation.y, 1.5f);
  EXPECT_NEAR(p.transform.translation.z, -5, 1e-5);
  EXPECT_NEAR(p.curvature, 2 / (5 * kPi), 1e-6);
  EXPECT_NEAR(glm::angle(p.transform.rotation), 0, 1e-5);
}

TEST(PlaceWindow, a_blocked_view_goes_to_the_nearer_free_side_preferring_the_forward_one) {
  struct Case {
    float camera_yaw;
    float expected_yaw;
  };
  for (const Case c : {Case{0.0f, 0.7f}, Case{-0.01f, -0.7f}, Case{0.01f, 0.7f}}) {
    PlacementRequest r;
    r.camera = camera_turned(c.camera_yaw);
    r.width = 2;
    r.gap = 0.1f;
    r.panels = {{0, 0, -3, 2}};
    const auto p = place_window(r);
    EXPECT_NEAR(yaw_of(p), c.expected_yaw, 1e-5) << c.camera_yaw;
    EXPECT_NEAR(std::hypot(p.transform.translation.x, p.transform.translation.z), 3, 1e-5);
    EXPECT_FLOAT_EQ(p.curvature, 0);
  }
}

TEST(PlaceWindow, radius_follows_the_panels_within_bounds) {
  for (const auto& [distance, radius] : {std::pair{0.5f, 1.5f}, {40.0f, 15.0f}, {7.0f, 7.0f}}) {
    PlacementRequest r;
    r.width = 0.1f;
    r.panels = {{distance, 2, 0, 0.1f}};  // off to the side, so the view is free
    const auto p = place_window(r);
    EXPECT_NEAR(-p.transform.translation.z, radius, 1e-4) << distance;
    EXPECT_FLOAT_EQ(p.transform.translation.y, 2);
  }
}

TEST(PlaceWindow, a_full_circle_puts_the_panel_beside_the_nearest_on_the_forward_side) {
  PlacementRequest r;
  r.width = 1;
  for (int k = 0; k < 8; ++k) {
    const float a = static_cast<float>(k) * kPi / 4;
    r.panels.push_back({std::sin(a) * 2, 0, -std::cos(a) * 2, 2});
  }
  const auto p = place_window(r);
  // R = 2, h = 0.5125, u = 0.2625: beside the panel straight ahead, towards +x.
  EXPECT_NEAR(yaw_of(p), 0.775f, 1e-4);
}

TEST(PlaceWindow, mirrored_panels_carry_the_half_turn_and_a_tiny_curvature_setting_stays_flat) {
  PlacementRequest r;
  r.width = 3;
  r.curvature = 0.001f;
  r.mirrored = true;
  const auto p = place_window(r);
  EXPECT_FLOAT_EQ(p.curvature, 0);
  EXPECT_FLOAT_EQ(p.transform.rotation.x, 1.0f);
  EXPECT_NEAR(p.transform.rotation.w, -4.371139e-8f, 1e-9);
  const glm::vec3 facing = p.transform.rotation * glm::vec3(0, 0, -1);
  EXPECT_NEAR(facing.z, 1, 1e-5);  // local -z looks back at the camera
}

}  // namespace
}  // namespace xr_stage::data
