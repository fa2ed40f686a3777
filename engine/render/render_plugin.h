#pragma once
// RenderPlugin: the render layer of an app. It registers meshes, images and the standard
// material, makes the GPU device from its settings and draws every frame in the Render schedule
// (after Last). Without a device (headless settings, or no Vulkan driver) it registers the same
// types and resources and every other system runs; only drawing is off.

#include <memory>

#include "engine/app/app.h"
#include "engine/render/gpu.h"
#include "engine/render/renderer.h"

namespace engine::render {

/// Runs after Last every frame: the frame is drawn here.
inline constexpr app::ScheduleLabel Render{"Render"};

/// The app's renderer; absent in a headless app.
struct RenderDevice {
  std::shared_ptr<Renderer> renderer;
};

/// Pipelines asked for and not compiled yet, updated every frame.
struct PipelineStatus {
  std::size_t waiting = 0;
  std::size_t compiled = 0;
  bool ready() const { return waiting == 0; }
};

/// The render layer with its GPU settings.
class RenderPlugin : public app::Plugin {
 public:
  RenderPlugin() = default;
  explicit RenderPlugin(GpuSettings s) : settings(std::move(s)) {}
  /// Renders on a device made beforehand.
  explicit RenderPlugin(std::unique_ptr<Gpu> made)
      : made_gpu(std::make_shared<std::unique_ptr<Gpu>>(std::move(made))) {}
  void build(app::App& app) override;

  GpuSettings settings;
  /// The device made beforehand, taken by the build (shared, so that the plugin stays copyable).
  std::shared_ptr<std::unique_ptr<Gpu>> made_gpu;
};

/// The settings as the process environment adjusts them (validation for a developer chasing a
/// GPU fault).
GpuSettings with_environment(GpuSettings settings);

/// Draws the frame (the Render schedule's system named "render").
void render_system(ecs::World& world);

}  // namespace engine::render
