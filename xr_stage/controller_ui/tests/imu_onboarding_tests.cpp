#include "xr_stage/controller_ui/imu_onboarding.h"

#include <gtest/gtest.h>

namespace xr_stage::controller_ui {
namespace {

using ar_driver_utils::data::GlassStatePersistent;

TEST(ImuOnboarding, the_dialog_opens_once_a_run_and_both_overlays_close_without_glasses) {
  GlassStatePersistent fresh;
  GlassStatePersistent done;
  done.has_completed_imu_onboarding = true;

  data::UiState ui;
  update_overlay_flags(ui, &done);
  EXPECT_FALSE(ui.show_imu_onboarding);
  update_overlay_flags(ui, &fresh);
  EXPECT_TRUE(ui.show_imu_onboarding);
  EXPECT_TRUE(ui.imu_onboarding_prompted);
  // "Proceed": the dialog closes and the bar opens; the dialog does not come back this run.
  ui.show_imu_onboarding = false;
  ui.show_quick_imu_tuning = true;
  update_overlay_flags(ui, &fresh);
  EXPECT_FALSE(ui.show_imu_onboarding);
  EXPECT_TRUE(ui.show_quick_imu_tuning);
  // The glasses go: the bar closes, and stays closed when they are back.
  update_overlay_flags(ui, nullptr);
  EXPECT_FALSE(ui.show_quick_imu_tuning);
  update_overlay_flags(ui, &fresh);
  EXPECT_FALSE(ui.show_quick_imu_tuning);
  EXPECT_FALSE(ui.show_imu_onboarding);
}

TEST(ImuOnboarding, reset_restores_rotation_tuning_and_keeps_the_rest) {
  GlassStatePersistent state;
  state.yaw_sensitivity = 3.0f;
  state.pitch_sensitivity = 0.2f;
  state.glasses_sensitivity = 2.0f;
  state.invert_roll = true;
  state.invert_yaw = true;
  state.six_dof_sensitivity = 9.0f;
  state.pause_6dof = true;
  state.axis_pairs = {{"yaw", "roll"}};
  reset_quick_tuning(state);
  EXPECT_EQ(state.yaw_sensitivity, 1.0f);
  EXPECT_EQ(state.pitch_sensitivity, 1.0f);
  EXPECT_EQ(state.roll_sensitivity, 1.0f);
  EXPECT_EQ(state.glasses_sensitivity, 1.0f);
  EXPECT_FALSE(state.invert_yaw || state.invert_pitch || state.invert_roll);
  EXPECT_EQ(state.six_dof_sensitivity, 9.0f);
  EXPECT_TRUE(state.pause_6dof);
  EXPECT_EQ(state.axis_pairs.size(), 1u);
}

}  // namespace
}  // namespace xr_stage::controller_ui
