#include "engine/render/render_plugin.h"

#include <cstdlib>
#include <string_view>

#include "engine/app/frame_demand.h"
#include "engine/ecs/log.h"
#include "engine/mesh/mesh_plugin.h"
#include "engine/render/camera.h"
#include "engine/render/gizmos.h"
#include "engine/render/material.h"
#include "engine/render/overlay.h"
#include "engine/render/pipelines.h"
#include "engine/render/window_surfaces.h"
#include "engine/window/surface.h"
#include "engine/window/window.h"
#include "engine/window/window_plugin.h"

namespace engine::render {
namespace {

// Turns validation on for a whole process (a developer chasing a GPU fault).
constexpr const char* validation_env = "ORVELXR_VULKAN_VALIDATION";

// Counts what the pipeline cache still compiles into PipelineStatus.
void update_pipeline_status(ecs::World& world) {
  const auto* device = world.get_resource<RenderDevice>();
  if (!device || !device->renderer) return;
  auto& cache = device->renderer->pipelines();
  PipelineStatus now{cache.waiting(), cache.compiled()};
  const auto* old = world.get_resource<PipelineStatus>();
  if (!old || old->waiting != now.waiting || old->compiled != now.compiled) {
    world.insert_resource(now);
  }
}

// Window targets through engine/window, when the app has a window backend and no test put its
// own WindowSurfaces in place.
void provide_window_surfaces(app::App& app) {
  ecs::World& world = app.world();
  if (world.has_resource<WindowSurfaces>() ||
      !world.has_resource<window::WindowBackendResource>()) {
    return;
  }
  WindowSurfaces s;
  s.instance_extensions = window::vulkan_instance_extensions(world);
  s.owner = world.resource<window::WindowBackendResource>().backend;
  s.create_surface = [](ecs::World& w, VkInstance instance,
                        ecs::Entity e) -> tl::expected<VkSurfaceKHR, std::string> {
    auto surface = window::create_vulkan_surface(w, e, instance);
    if (!surface) return tl::unexpected(surface.error().text);
    return *surface;
  };
  s.framebuffer_size = [](const ecs::World& w, ecs::Entity e) -> std::optional<VkExtent2D> {
    const auto size = window::framebuffer_size(w, e);
    if (!size) return std::nullopt;
    return VkExtent2D{size->x, size->y};
  };
  s.primary_window = [](ecs::World& w) -> std::optional<ecs::Entity> {
    for (auto [e] : w.query<ecs::With<window::PrimaryWindow>>()) return e;
    return std::nullopt;
  };
  world.insert_resource(std::move(s));
}

// Gizmos and overlay rectangles last one frame; emptied here (not by the renderer) so that a
// headless app does not pile them up.
void clear_frame_drawings(ecs::World& world) {
  if (auto* g = world.get_resource<Gizmos>(); g && !g->vertices().empty()) {
    world.resource_mut<Gizmos>().clear();
  }
  if (auto* o = world.get_resource<OverlayDrawLists>();
      o && (!o->by_camera.empty() || !o->extra_images.empty() || !o->above_gui_boxes.empty())) {
    auto& lists = world.resource_mut<OverlayDrawLists>();
    lists.by_camera.clear();
    lists.extra_images.clear();
    lists.above_gui_boxes.clear();
  }
}

}  // namespace

void RenderPlugin::build(app::App& app) {
  // Registered directly, not as plugins of their own: the app's plugin list stays the group's.
  assets::init_asset<mesh::Mesh>(app);
  assets::init_asset<Image>(app);
  app.init_resource<ClearColor>();
  app.init_resource<Gizmos>();
  app.init_resource<OverlayDrawLists>();
  app.init_resource<PassHooks>();
  app.init_resource<PipelineStatus>();
  register_material<StandardMaterial>(app);
  app.add_systems(app::First, app::system(clear_frame_drawings).named("clear_frame_drawings"));
  app.add_systems(app::PostUpdate,
                  app::system(update_camera_targets).named("update_camera_targets"));

  provide_window_surfaces(app);
  GpuSettings s = with_environment(settings);
  if (const auto* surfaces = app.world().get_resource<WindowSurfaces>()) {
    for (const auto& e : surfaces->instance_extensions) s.instance_extensions.push_back(e);
  }
  tl::expected<std::unique_ptr<Renderer>, RenderError> renderer =
      tl::unexpected(RenderError{RenderError::Kind::NoDevice, "no GPU device"});
  if (made_gpu) {
    renderer = Renderer::create(std::move(*made_gpu));
  } else {
    renderer = Renderer::create(s);
  }
  if (!renderer) {
    ecs::module_logger("engine::render")->warn("rendering is off: {}", renderer.error().text);
    return;
  }
  app.insert_resource(RenderDevice{std::shared_ptr<Renderer>(std::move(*renderer))});
  app.add_frame_schedule_after(app::Last, Render);
  app.add_systems(Render, app::system(render_system).named("render"),
                  app::system(update_pipeline_status).named("update_pipeline_status"));
}

GpuSettings with_environment(GpuSettings settings) {
  if (const char* v = std::getenv(validation_env); v && std::string_view(v) == "1") {
    settings.validation = true;
  }
  return settings;
}

void render_system(ecs::World& world) {
  const auto* device = world.get_resource<RenderDevice>();
  if (!device || !device->renderer) return;
  std::shared_ptr<Renderer> renderer = device->renderer;
  // Under a loop that draws on demand only a frame that shows something new is drawn.
  const auto* demand = world.get_resource<app::FrameDemand>();
  const bool drew = renderer->render_frame(world, !demand || demand->draw);
  // A picture that changed may go on changing by itself (an easing, a walk while a key is held):
  // the next refresh looks again. Draws skipped while their pipelines compile come once ready.
  if (drew || renderer->pipelines().waiting() > 0) app::request_next_frame(world);
}

}  // namespace engine::render
