#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "app/features/vr_video/scene_geometry.h"
#include "app/features/vr_video/theater_lighting.h"

namespace app::features::vr_video {
namespace {

constexpr double kPi = std::numbers::pi;

TEST(SceneGeometry, spheres_have_their_grid_and_the_frame_centre_on_plus_z) {
  const auto full = sphere_mesh(2 * kPi);
  EXPECT_EQ(full.vertexCount(), 97u * 49u);
  EXPECT_EQ(full.triangleCount(), 9216u);
  const auto half = sphere_mesh(kPi);
  EXPECT_EQ(half.vertexCount(), 49u * 49u);
  EXPECT_EQ(half.triangleCount(), 4608u);

  // Row 24 is the equator; its middle vertex (u = 0.5) lies on +Z, 50 away, normal inwards.
  const std::size_t centre = 24 * 97 + 48;
  EXPECT_NEAR(full.positions[centre * 3 + 2], 50.0, 1e-4);
  EXPECT_NEAR(full.positions[centre * 3], 0.0, 1e-4);
  EXPECT_NEAR(full.normals[centre * 3 + 2], -1.0, 1e-6);
  EXPECT_FLOAT_EQ(full.uvs[centre * 2], 0.5f);
  EXPECT_FLOAT_EQ(full.uvs[centre * 2 + 1], 0.5f);
  // A half sphere's right edge is at +90°: +X.
  const std::size_t edge = 24 * 49 + 48;
  EXPECT_NEAR(half.positions[edge * 3], 50.0, 1e-4);
  EXPECT_EQ(full.indices[0], 0u);
  EXPECT_EQ(full.indices[1], 97u);
  EXPECT_EQ(full.indices[2], 1u);
}

TEST(SceneGeometry, a_quad_faces_minus_z_with_its_texture_upright) {
  const auto quad = quad_mesh(6, 3, 4);
  EXPECT_EQ(quad.positions, (std::vector<float>{-3, 1.5, 4, 3, 1.5, 4, -3, -1.5, 4, 3, -1.5, 4}));
  EXPECT_EQ(quad.uvs, (std::vector<float>{0, 0, 1, 0, 0, 1, 1, 1}));
  EXPECT_EQ(quad.indices, (std::vector<std::uint32_t>{0, 2, 1, 1, 2, 3}));
  EXPECT_EQ(quad.normals[2], -1.0f);
}

TEST(SceneGeometry, screens_fit_twelve_by_five_for_the_eye_aspect) {
  struct Case {
    QSize video;
    StereoLayout layout;
    double width, height;
  };
  for (const Case c : {Case{{3840, 1920}, StereoLayout::leftRight, 5, 5},
                       Case{{2560, 1097}, StereoLayout::mono, 11.667, 5},
                       Case{{3556, 1000}, StereoLayout::mono, 12, 3.375},
                       Case{{1920, 2160}, StereoLayout::topBottom, 8.889, 5},
                       Case{{0, 0}, StereoLayout::mono, 8.889, 5}}) {
    const auto size = screen_size(eye_aspect(c.video, c.layout));
    EXPECT_NEAR(size.width(), c.width, 0.01) << c.video.width() << "x" << c.video.height();
    EXPECT_NEAR(size.height(), c.height, 0.01) << c.video.width() << "x" << c.video.height();
  }
  EXPECT_EQ(scene_texture_size({3840, 1920}), QSize(1920, 960));
  EXPECT_EQ(scene_texture_size({1280, 720}), QSize(1280, 720)) << "never scaled up";
  EXPECT_EQ(left_eye_transform(StereoLayout::topBottom).scale, QVector2D(1, 0.5f));
  EXPECT_EQ(left_eye_transform(StereoLayout::leftRight).scale, QVector2D(0.5f, 1));
}

TEST(SceneGeometry, the_camera_faces_the_screen_at_yaw_zero_and_turns_with_the_view) {
  const auto ahead = scene_camera(ImuOrientation::identity(), 85, 16.0 / 9.0);
  EXPECT_NEAR(ahead.forward.z(), -1.0, 1e-6);
  EXPECT_NEAR(ahead.up.y(), 1.0, 1e-6);
  EXPECT_NEAR(ahead.verticalFov,
              2 * std::atan(std::tan(42.5 * kPi / 180) / (16.0 / 9.0)) * 180 / kPi, 1e-9);
  EXPECT_NEAR((ahead.rotation() * QVector3D(0, 0, -1) - ahead.forward).length(), 0.0, 1e-5);

  const auto up = scene_camera(ImuOrientation::fromEuler(89.9, 0, 0), 85, 0);
  EXPECT_NEAR(up.forward.y(), std::sin(89 * kPi / 180), 1e-6) << "pitch stops at 89";
  const auto right = scene_camera(ImuOrientation::fromEuler(0, 0, 90), 85, 1);
  EXPECT_NEAR(right.forward.x(), -1.0, 1e-6);
  EXPECT_NEAR(right.verticalFov, 85, 1e-9);
}

TEST(TheaterLighting, brightness_is_clamped_and_maps_to_every_light) {
  struct Case {
    double brightness, exposure, environment, directional, glow, ceiling;
  };
  for (const Case c :
       {Case{0, 0.35, 0.25, 0.3, 10, 1.5}, Case{1, 1.6, 2.0, 3.0, 30, 40},
        Case{1.5, 1.6, 2.0, 3.0, 30, 40}, Case{-1, 0.35, 0.25, 0.3, 10, 1.5},
        Case{0.5, 0.975, 1.125, 1.65, 20, 20.75}, Case{NAN, 0.35, 0.25, 0.3, 10, 1.5}}) {
    const auto l = theater_lighting(c.brightness);
    EXPECT_DOUBLE_EQ(l.exposure, c.exposure) << c.brightness;
    EXPECT_DOUBLE_EQ(l.environmentIntensity, c.environment) << c.brightness;
    EXPECT_DOUBLE_EQ(l.directional, c.directional) << c.brightness;
    EXPECT_DOUBLE_EQ(l.glow, c.glow) << c.brightness;
    EXPECT_DOUBLE_EQ(l.ceiling, c.ceiling) << c.brightness;
  }
}

}  // namespace
}  // namespace app::features::vr_video
