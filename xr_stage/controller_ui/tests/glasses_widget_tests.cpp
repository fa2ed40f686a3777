#include "xr_stage/controller_ui/widgets/glasses_widget.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace xr_stage::controller_ui::widgets {
namespace {

using ar_driver_utils::FusionCommand;
namespace cmd = ar_driver_utils::fusion_command;

TEST(GlassesWidget, brightness_is_rounded_clamped_and_not_resent_unchanged) {
  struct Case {
    float slider;
    std::uint8_t max, current;
    std::optional<std::uint8_t> sent;
  };
  const Case cases[] = {
      {3.4f, 7, 3, std::nullopt},  // within one step of the current level
      {3.6f, 7, 3, 4},
      {12.0f, 7, 3, 7},
      {-2.0f, 7, 3, 0},
      {300.0f, 255, 0, 255},
      {std::nanf(""), 7, 3, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(brightness_to_send(c.slider, c.max, c.current), c.sent) << c.slider;
  }
}

TEST(GlassesWidget, only_axis_sensitivities_and_pause_3dof_tell_the_ui) {
  struct Case {
    TuningControl control;
    bool notify;
  };
  const Case cases[] = {
      {TuningControl::AxisSensitivity, true},    {TuningControl::AllAxes, true},
      {TuningControl::Pause3dof, true},          {TuningControl::Invert, false},
      {TuningControl::SixDofSensitivity, false}, {TuningControl::Pause6dof, false},
      {TuningControl::AxisPairing, false},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(tuning_effect(c.control).save);
    EXPECT_EQ(tuning_effect(c.control).notify, c.notify) << int(c.control);
  }
}

TEST(GlassesWidget, all_axes_overwrites_every_axis) {
  ar_driver_utils::data::GlassStatePersistent state;
  state.yaw_sensitivity = 0.3f;
  state.roll_sensitivity = 4.0f;
  set_all_axes(state, 2.5f);
  EXPECT_EQ(state.glasses_sensitivity, 2.5f);
  EXPECT_EQ(state.yaw_sensitivity, 2.5f);
  EXPECT_EQ(state.pitch_sensitivity, 2.5f);
  EXPECT_EQ(state.roll_sensitivity, 2.5f);
}

TEST(GlassesWidget, calibration_button_follows_the_live_state) {
  struct Case {
    bool calibrating, calibrated;
    std::string_view label;
    FusionCommand command;
  };
  const Case cases[] = {
      {true, true, "Stop Calibration", FusionCommand{cmd::StopCalibration{}}},
      {true, false, "Stop Calibration", FusionCommand{cmd::StopCalibration{}}},
      {false, true, "Reset Calibration", FusionCommand{cmd::ResetCalibration{}}},
      {false, false, "Calibrate", FusionCommand{cmd::StartCalibration{}}},
  };
  for (const auto& c : cases) {
    data::GlassStateRuntime runtime;
    runtime.calibrating = c.calibrating;
    runtime.calibrated = c.calibrated;
    const auto action = calibration_action(runtime);
    EXPECT_EQ(action.label, c.label);
    EXPECT_TRUE(action.command == c.command) << c.label;
  }
}

}  // namespace
// The hints are steps the user follows: numbered from one, without a gap.
TEST(GlassesWidget, calibration_hints_are_numbered_from_one) {
  const auto hints = calibration_hints();
  ASSERT_FALSE(hints.empty());
  for (std::size_t i = 0; i < hints.size(); ++i) {
    EXPECT_TRUE(hints[i].starts_with(fmt::format("{}. ", i + 1))) << hints[i];
  }
}

}  // namespace xr_stage::controller_ui::widgets
