// The spatial lobby's geometry: the head basis, the layout of the three panels and what each
// pose draws of them, with the numbers of a 1440 × 900 stage.
#include <gtest/gtest.h>

#include <limits>

#include "app/features/vr_video/lobby/spatial_stage.h"

namespace app::features::vr_video::lobby {
namespace {

void expect_near(const Vec3& v, const Vec3& expected) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(v[i], expected[i], 1e-5) << i;
}

TEST(SpatialStage, the_head_basis_turns_with_yaw_pitch_and_roll) {
  const auto rest = VrHeadBasis::fromEuler(0, 0, 0);
  expect_near(rest.right, {1, 0, 0});
  expect_near(rest.up, {0, 1, 0});
  expect_near(rest.forward, {0, 0, 1});
  const auto right_turn = VrHeadBasis::fromEuler(90, 0, 0);  // a positive yaw looks right
  expect_near(right_turn.forward, {1, 0, 0});
  expect_near(right_turn.right, {0, 0, -1});
  expect_near(VrHeadBasis::fromEuler(0, 90, 0).forward,
              VrHeadBasis::fromEuler(0, 85, 0).forward);  // held at 85°
  const auto tilted = VrHeadBasis::fromEuler(0, 0, 90);   // up tips towards the left
  expect_near(tilted.up, {-1, 0, 0});
}

TEST(SpatialStage, a_wide_stage_places_the_panels_as_the_reference_numbers_say) {
  const auto layout = StageLayout::of(1440, 900, 82, 1.1);
  EXPECT_DOUBLE_EQ(layout.scale, 1.0);
  EXPECT_DOUBLE_EQ(layout.panelHeight, 648.0);
  EXPECT_NEAR(layout.focalLength, 828.27, 0.01);
  EXPECT_NEAR(layout.depth, 911.09, 0.01);
  EXPECT_NEAR(layout.nearLimit, 91.11, 0.01);
  const auto [left, right, centre] = buildStage(layout, {});
  ASSERT_TRUE(left.visible && right.visible && centre.visible);
  EXPECT_NEAR(centre.project(340, 0)[0] - centre.project(-340, 0)[0], 618.18, 0.01);
  EXPECT_NEAR(left.project(-120, 0)[0], -587.55, 0.01);
  EXPECT_NEAR(left.project(120, 0)[0], -327.27, 0.01);
  EXPECT_NEAR(right.project(-140, 0)[0], 327.27, 0.01);
  EXPECT_NEAR(right.project(140, 0)[0], 636.57, 0.01);
  // Rows run downwards on the screen.
  EXPECT_GT(centre.project(0, 100)[1], 0.0);
}

TEST(SpatialStage, the_natural_size_at_distance_one_and_the_clamps) {
  const auto layout = StageLayout::of(1440, 900, 82, 1.0);
  const auto centre = buildStage(layout, {})[2];
  EXPECT_NEAR(centre.project(340, 0)[0] - centre.project(-340, 0)[0], 680.0, 1e-3);
  const auto clamped = StageLayout::of(1440, 900, 200, 9);
  const auto edge = StageLayout::of(1440, 900, 120, 2);
  EXPECT_DOUBLE_EQ(clamped.focalLength, edge.focalLength);
  EXPECT_DOUBLE_EQ(clamped.depth, edge.depth);
  EXPECT_DOUBLE_EQ(StageLayout::of(100, 100, 82, 1).scale, 0.65);
  EXPECT_DOUBLE_EQ(StageLayout::of(100, 100, 82, 1).panelHeight, 400.0);
}

TEST(SpatialStage, panels_beside_or_behind_the_view_and_unknown_poses_are_hidden) {
  const auto layout = StageLayout::of(1440, 900, 82, 1.1);
  EXPECT_FALSE(buildStage(layout, {90, 0, 0})[2].visible);  // edge-on: corners at ±340
  EXPECT_FALSE(buildStage(layout, {180, 0, 0})[2].visible);
  EXPECT_TRUE(buildStage(layout, {20, 10, 5})[2].visible);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const VrLobbyHeadPose pose :
       {VrLobbyHeadPose{nan, 0, 0}, VrLobbyHeadPose{0, nan, 0}, VrLobbyHeadPose{0, 0, nan}}) {
    for (const auto& panel : buildStage(layout, pose)) EXPECT_FALSE(panel.visible);
  }
}

}  // namespace
}  // namespace app::features::vr_video::lobby
