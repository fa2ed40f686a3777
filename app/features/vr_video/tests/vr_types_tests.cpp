#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <unordered_set>

#include "app/features/vr_video/vr_types.h"

namespace app::features::vr_video {
namespace {

TEST(VrTypes, text_forms_are_the_type_name_a_point_and_the_value) {
  EXPECT_EQ(to_text(StereoLayout::topBottom), "StereoLayout.topBottom");
  EXPECT_EQ(to_text(SphereCoverage::half), "SphereCoverage.half");
  EXPECT_EQ(to_text(VrDisplayMode::cardboardSplit), "VrDisplayMode.cardboardSplit");
  EXPECT_EQ(to_text(Vr360Eye::left), "Vr360Eye.left");
  EXPECT_EQ(ImuOrientation::identity().toString(),
            "ImuOrientation(x: 0.000, y: 0.000, z: 0.000, w: 1.000)");
}

TEST(VrTypes, stored_indices_map_to_their_values_and_nothing_outside) {
  EXPECT_EQ(stereo_layout_from_index(2), StereoLayout::leftRight);
  EXPECT_EQ(sphere_coverage_from_index(1), SphereCoverage::half);
  EXPECT_EQ(display_mode_from_index(1), VrDisplayMode::cardboardSplit);
  EXPECT_FALSE(stereo_layout_from_index(3));
  EXPECT_FALSE(sphere_coverage_from_index(-1));
  EXPECT_FALSE(display_mode_from_index(2));
}

TEST(ImuOrientationMaths, euler_angles_survive_the_round_trip) {
  struct Case {
    double pitch, roll, yaw;
  };
  for (const Case c :
       {Case{0, 0, 90}, Case{30, 0, 0}, Case{0, 20, 0}, Case{-40, 15, -120}, Case{10, -170, 179}}) {
    const auto q = ImuOrientation::fromEuler(c.pitch, c.roll, c.yaw);
    EXPECT_NEAR(q.yawDegrees(), c.yaw, 1e-9) << c.pitch << " " << c.roll << " " << c.yaw;
    EXPECT_NEAR(q.pitchDegrees(), c.pitch, 1e-9);
    EXPECT_NEAR(q.rollDegrees(), c.roll, 1e-9);
  }
}

TEST(ImuOrientationMaths, yaw_turns_about_plus_y_right_handed) {
  const auto m = ImuOrientation::fromEuler(0, 0, 90).toRotationMatrix();
  // +Z goes to +X.
  EXPECT_NEAR(m.m[0][2], 1.0, 1e-12);
  EXPECT_NEAR(m.m[2][0], -1.0, 1e-12);
  EXPECT_DOUBLE_EQ(m.m[3][3], 1.0);
  EXPECT_DOUBLE_EQ(m.m[0][3], 0.0);
}

TEST(ImuOrientationMaths, offsets_apply_in_the_world_frame_and_zero_offsets_change_nothing) {
  const ImuOrientation head(0.1, 0.2, 0.3, std::sqrt(1 - 0.14));
  const auto same = head.withOffset(0, 0);
  EXPECT_EQ(same.x(), head.x());
  EXPECT_EQ(same.w(), head.w());

  const auto turned = ImuOrientation::identity().withOffset(0, 90);
  EXPECT_NEAR(turned.yawDegrees(), 90, 1e-9);
  EXPECT_NEAR(turned.pitchDegrees(), 0, 1e-9);
  EXPECT_NEAR(turned.rollDegrees(), 0, 1e-9);

  // A pitched head turned by a heading offset keeps its pitch, since yaw is applied last.
  const auto pitched = ImuOrientation::fromEuler(20, 0, 0).withOffset(0, 45);
  EXPECT_NEAR(pitched.yawDegrees(), 45, 1e-9);
  EXPECT_NEAR(pitched.pitchDegrees(), 20, 1e-9);
}

TEST(ImuOrientationMaths, equality_has_a_tolerance_and_never_holds_for_nan) {
  const ImuOrientation a(0, 0, 0, 1);
  EXPECT_EQ(a, ImuOrientation(5e-7, 0, -5e-7, 1));
  EXPECT_NE(a, ImuOrientation(2e-6, 0, 0, 1));
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const ImuOrientation broken(nan, 0, 0, 1);
  EXPECT_FALSE(broken == broken);
  std::unordered_set<ImuOrientation> set{a, ImuOrientation::fromEuler(0, 0, 90)};
  EXPECT_EQ(set.count(ImuOrientation(0, 0, 0, 1)), 1u);
}

}  // namespace
}  // namespace app::features::vr_video
