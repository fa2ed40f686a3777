#pragma once
// The Glasses section: the connected glasses' device settings (brightness, automatic film), their
// head-tracking tuning, the calibration and the axis pairing. The quick tuning bar and the
// onboarding dialog reuse the field-of-view and axis rows.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "engine/ecs/world.h"
#include "shared/ar_driver_utils/data/glass_state_persistent.h"
#include "shared/ar_driver_utils/events.h"
#include "xr_stage/data/glass_state_runtime.h"

namespace xr_stage::controller_ui::widgets {

inline constexpr float kDefaultCameraFov = 25.0f;

/// The brightness level a slider value asks for: rounded, clamped to 0..`max`; none when it is
/// the current level (nothing is sent then).
std::optional<std::uint8_t> brightness_to_send(float slider, std::uint8_t max,
                                               std::uint8_t current);

/// The tuning controls, and what a change of each does besides storing the value.
enum class TuningControl {
  AxisSensitivity,
  Invert,
  AllAxes,
  SixDofSensitivity,
  Pause3dof,
  Pause6dof,
  AxisPairing,
};
struct TuningEffect {
  bool save = true;
  bool notify = false;  // the UI hears of the new tuning
};
TuningEffect tuning_effect(TuningControl control);

/// "All axes": the overall sensitivity, copied into the three axes.
void set_all_axes(ar_driver_utils::data::GlassStatePersistent& state, float sensitivity);

/// The calibration button for the live state, and the command it writes.
struct CalibrationAction {
  std::string_view label;
  ar_driver_utils::FusionCommand command;
};
CalibrationAction calibration_action(const data::GlassStateRuntime& runtime);
/// The numbered hints under the calibration button, in order.
std::span<const std::string_view> calibration_hints();

/// The stored field of view, its slider and the reset button (`reset_hint` is its hover text).
void fov_row(engine::ecs::World& world, const char* reset_hint);
/// One axis: sensitivity slider and "Invert"; `axis` is "yaw", "pitch" or "roll".
void axis_tuning_row(engine::ecs::World& world, std::string_view axis);

/// The same as two cells of a table row.
void axis_tuning_cells(engine::ecs::World& world, std::string_view axis);
/// "All axes": the overall sensitivity, copied into the three axes.
void all_axes_slider(engine::ecs::World& world);

/// Draws the section; without glasses only the two texts that say so.
void glasses_widget(engine::ecs::World& world);

}  // namespace xr_stage::controller_ui::widgets
