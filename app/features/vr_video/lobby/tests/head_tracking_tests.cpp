#include <gtest/gtest.h>

#include "app/features/vr_video/lobby/head_tracking.h"
#include "app/features/vr_video/remote/tests/remote_test_server.h"

namespace app::features::vr_video::lobby {
namespace {

TEST(LobbyHeadTracking, the_axis_settings_turn_the_delivered_pose) {
  struct Case {
    bool swap, invertPitch, invertYaw;
    double yaw, pitch;
  };
  const std::vector<Case> cases{{false, false, false, -30, 10},
                                {false, false, true, 30, 10},
                                {true, false, false, -10, 30},
                                {false, true, false, -30, -10}};
  for (const auto& c : cases) {
    LobbyHeadTracking tracking;
    tracking.swapAxes = c.swap;
    tracking.invertPitch = c.invertPitch;
    tracking.invertYaw = c.invertYaw;
    tracking.onGlassesPose(30, 10, 0);
    EXPECT_DOUBLE_EQ(tracking.glassesYaw(), c.yaw);
    EXPECT_DOUBLE_EQ(tracking.glassesPitch(), c.pitch);
  }
}

TEST(LobbyHeadTracking, recentring_wraps_roll_and_sends_the_identity_only_while_tracking) {
  LobbyHeadTracking tracking;
  EXPECT_EQ(tracking.recenter(), std::nullopt);
  bool changed = false;
  tracking.onGlassesPose(0, 0, -170, &changed);
  EXPECT_TRUE(changed);
  tracking.onGlassesPose(0, 0, -170, &changed);
  EXPECT_FALSE(changed);
  EXPECT_EQ(tracking.recenter(), ImuOrientation::identity());
  const ImuOrientation turned = tracking.onGlassesPose(0, 0, 170);
  EXPECT_DOUBLE_EQ(tracking.headPose().roll, -20);
  EXPECT_NEAR(turned.rollDegrees(), -20, 1e-6);
  EXPECT_DOUBLE_EQ(wrap_degrees(180), -180);
  EXPECT_DOUBLE_EQ(wrap_degrees(-540), -180);
}

TEST(LobbyHeadTracking, dragging_clamps_pitch_and_lets_yaw_grow) {
  LobbyHeadTracking tracking;
  tracking.drag(0, 1000);
  EXPECT_DOUBLE_EQ(tracking.headPose().pitch, -85);
  tracking.drag(2000, 0);
  EXPECT_DOUBLE_EQ(tracking.headPose().yaw, 440);
}

TEST(LobbyHeadTracking, calibration_and_connection_change_the_status) {
  LobbyHeadTracking tracking;
  EXPECT_EQ(tracking.status().text, "Mouse / Keyboard");
  tracking.markDriverStarted();
  tracking.onConnectionChanged(true);
  EXPECT_EQ(tracking.status().text, "Glasses Connected");
  tracking.onGlassesPose(1, 2, 3);
  EXPECT_EQ(tracking.status().dot, GlassesStatus::Dot::green);
  tracking.onConnectionChanged(false);
  EXPECT_EQ(tracking.status().text, "Mouse / Keyboard");

  tracking.onCalibrationStarted(true);
  tracking.onCalibrated(false);
  EXPECT_TRUE(tracking.calibrating());
  tracking.onCalibrated(true);
  EXPECT_FALSE(tracking.calibrating());
  EXPECT_TRUE(tracking.calibrated());
}

}  // namespace
}  // namespace app::features::vr_video::lobby
