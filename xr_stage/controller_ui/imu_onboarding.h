#pragma once
// The IMU onboarding dialog, which opens by itself once a run for glasses whose setup was never
// finished, and the quick IMU tuning bar at the bottom of the screen.

#include "engine/ecs/world.h"
#include "shared/ar_driver_utils/data/glass_state_persistent.h"
#include "xr_stage/data/ui_state.h"

namespace xr_stage::controller_ui {

/// Opens the dialog when it is due and closes both overlays without glasses (`state` null).
void update_overlay_flags(data::UiState& ui,
                          const ar_driver_utils::data::GlassStatePersistent* state);

/// The tuning "↺ Reset" restores: field of view aside, sensitivities 1 and no inversion.
void reset_quick_tuning(ar_driver_utils::data::GlassStatePersistent& state);

/// Draws the overlays that are due, after the settings window.
void show_imu_overlays(engine::ecs::World& world);

}  // namespace xr_stage::controller_ui
