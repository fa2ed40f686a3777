#include <gtest/gtest.h>

#include <QString>

#include "app/features/vr_video/player_controller.h"
#include "app/features/vr_video/projection.h"

namespace app::features::vr_video {
namespace {

TEST(Projection, angles_are_wrapped_and_clamped_as_the_shaders_take_them) {
  struct Case {
    double yaw, pitch, roll, fov;
    double want_yaw, want_pitch, want_roll, want_fov;
  };
  for (const Case c :
       {Case{190, 90, 200, 10, -170, 85, 180, 30}, Case{-190, -90, -200, 150, 170, -85, -180, 130},
        Case{180, 0, 0, 85, 180, 0, 0, 85}, Case{-180, 0, 0, 85, 180, 0, 0, 85},
        Case{720.5, 1, 2, 90, 0.5, 1, 2, 90}}) {
    const auto p = projection_params(c.yaw, c.pitch, c.roll, c.fov, StereoLayout::mono,
                                     SphereCoverage::full, VrDisplayMode::normal);
    EXPECT_NEAR(p.yaw, c.want_yaw, 1e-9) << c.yaw;
    EXPECT_EQ(p.pitch, c.want_pitch);
    EXPECT_EQ(p.roll, c.want_roll);
    EXPECT_EQ(p.fov, c.want_fov);
  }
}

TEST(Projection, the_hook_shader_header_and_constants_are_written_exactly) {
  const auto p = projection_params(-12.3456, 4.5, 0, 85, StereoLayout::leftRight,
                                   SphereCoverage::half, VrDisplayMode::cardboardSplit);
  const QString text = hook_shader_text(p);
  const QString head =
      "//!HOOK MAINPRESUB\n"
      "//!BIND HOOKED\n"
      "//!DESC vr360 projection shader\n"
      "\n"
      "const float PI = 3.14159265358979323846;\n"
      "\n"
      "const float yaw = -12.346;\n"
      "const float pitch = 4.500;\n"
      "const float roll = 0.000;\n"
      "const float fov = 85.0;\n"
      "const float eye_mode = 2.0;\n"
      "const float coverage_mode = 1.0;\n"
      "const float is_split = 1.0;\n"
      "\n";
  EXPECT_TRUE(text.startsWith(head)) << text.left(head.size()).toStdString();
  EXPECT_TRUE(text.contains("vec4 hook()"));

  const auto plain = hook_shader_text(projection_params(
      -0.0, 0, 0, 90, StereoLayout::mono, SphereCoverage::full, VrDisplayMode::normal));
  EXPECT_TRUE(plain.contains("const float yaw = 0.000;\n")) << "no negative zero";
  EXPECT_TRUE(plain.contains("const float is_split = 0.0;\n"));
}

TEST(Projection, the_controller_gives_its_fused_direction_and_choices) {
  Vr360PlayerController c;
  c.setOrientation(ImuOrientation::fromEuler(10, 0, 30));
  c.addHeadingDelta(200, 0);
  c.setFov(100);
  c.setStereoLayout(StereoLayout::topBottom);
  const auto p = projection_params(c);
  EXPECT_NEAR(p.yaw, -130, 1e-9);
  EXPECT_NEAR(p.pitch, 10, 1e-9);
  EXPECT_EQ(p.fov, 100);
  EXPECT_EQ(p.layout, StereoLayout::topBottom);
  EXPECT_FALSE(p.split);
}

}  // namespace
}  // namespace app::features::vr_video
