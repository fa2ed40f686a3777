#pragma once
// The field of view decides how large the panels are and how far they stand; the zoom-out moves
// the camera back in front of all panels.

#include "engine/app/app.h"
#include "engine/ecs/world.h"

namespace xr_stage::stage_plugins::rendering_window_manager {

/// The smallest and largest field of view accepted, in degrees (open bounds).
inline constexpr float kMinCameraFov = 1.0f;
inline constexpr float kMaxCameraFov = 170.0f;

/// Whether an angle in degrees is one the camera and the panels can use.
bool usable_camera_fov(float degrees);

/// The stored field of view in degrees. The default while the settings are not loaded, and in
/// place of a stored angle that is not usable (a hand-edited file), which each world says once.
float stored_camera_fov(engine::ecs::World& world);

/// Queues the UI report of the camera field of view and the glasses state; does nothing while
/// either record is missing.
void send_glasses_settings_changed(engine::ecs::World& world);

/// Registers the zoom-out and field-of-view observers.
void add_zoom_out_observer(engine::app::App& app);
void add_camera_fov_observer(engine::app::App& app);

}  // namespace xr_stage::stage_plugins::rendering_window_manager
