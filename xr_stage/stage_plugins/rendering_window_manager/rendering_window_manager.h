#pragma once
// RenderingWindowManagerPlugin: the virtual screens. It opens, closes and lays out the panels
// that show captured monitors and windows. Until capture lands a panel shows a placeholder image.

#include <cstdint>
#include <optional>
#include <utility>

#include "engine/app/app.h"
#include "engine/assets/assets.h"
#include "engine/ecs/entity.h"
#include "engine/render/material.h"
#include "engine/transform/transform.h"
#include "shared/common_kox/data/cli_args.h"
#include "xr_stage/data/gpu_panel_material.h"
#include "xr_stage/data/video_renderer_info.h"

namespace xr_stage::stage_plugins::rendering_window_manager {

/// The window size (pixels) of the last native-viewport fit; none asks for a new fit.
struct NativeViewportFitTracker {
  std::optional<std::pair<std::uint32_t, std::uint32_t>> last_window_size;
};

/// Marks panels fed by GPU capture.
struct GpuVideoRenderer {};

/// A panel's chrome bar: its three looks and the animation state of its expansion.
struct RenderingChromeBar {
  engine::assets::Handle<engine::render::StandardMaterial> normal_material;
  engine::assets::Handle<engine::render::StandardMaterial> hover_material;
  engine::assets::Handle<engine::render::StandardMaterial> grab_material;
  engine::ecs::Entity panel = engine::ecs::Entity::placeholder();
  float hold_timer = 0.0f;
  float expansion = 0.0f;
  float target_expansion = 0.0f;
  bool hovered = false;
};

/// The "..." on a collapsed chrome bar.
struct RenderingMiniNotch {};

class RenderingWindowManagerPlugin : public engine::app::Plugin {
 public:
  explicit RenderingWindowManagerPlugin(common_kox::data::CliArgs args)
      : cli_args(std::move(args)) {}
  void build(engine::app::App& app) override;

  /// The start record as the AR space filled it in (the device included).
  common_kox::data::CliArgs cli_args;
};

/// What opening a window's capture yields: the panel's record and its material.
struct WindowCapture {
  data::VideoRendererInfo info;
  engine::assets::Handle<engine::render::StandardMaterial> material;
  engine::assets::Handle<data::GpuPanelMaterial> panel_material;  // a captured panel's, instead
};

/// Reserves the panel's image, builds its mesh and material (rounded by `corner_radius`, or the
/// default radius without one) and starts the capture. Always yields a result: a panel whose
/// capture cannot start keeps its placeholder image.
WindowCapture start_window_capture(engine::ecs::World& world,
                                   const common_kox::data::RenderingWindow& window, float fov,
                                   bool curved, float curvature,
                                   std::optional<float> corner_radius = std::nullopt);

/// Makes the panel's mesh again from its size and curvature (after either changed).
void rebuild_panel_mesh(engine::ecs::World& world, const data::VideoRendererInfo& info);

/// Spawns the panel with its chrome bar at `transform`; returns the panel entity.
engine::ecs::Entity spawn_rendering_window(engine::ecs::World& world,
                                           const engine::transform::Transform& transform,
                                           WindowCapture capture);

}  // namespace xr_stage::stage_plugins::rendering_window_manager
