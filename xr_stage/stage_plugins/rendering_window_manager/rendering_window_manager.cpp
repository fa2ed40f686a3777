#include "xr_stage/stage_plugins/rendering_window_manager/rendering_window_manager.h"

#include <cmath>
#include <map>
#include <vector>

#include <fmt/core.h>

#include "engine/mesh/mesh_plugin.h"
#include "engine/picking/picking_plugin.h"
#include "engine/render/camera.h"
#include "engine/render/visibility.h"
#include "engine/transform/transform.h"
#include "engine/window/window.h"
#include "shared/common_kox/console.h"
#include "shared/common_kox/numeric.h"
#include "shared/persistent_store/persistent.h"
#include "xr_stage/data/app_settings.h"
#include "xr_stage/data/app_state.h"
#include "xr_stage/data/app_triggers.h"
#include "xr_stage/data/ar_space_device.h"
#include "xr_stage/data/basic_mode_curvature.h"
#include "xr_stage/data/basic_mode_gap.h"
#include "xr_stage/data/input_controllable_entity.h"
#include "xr_stage/data/web_window_root.h"
#include "xr_stage/data/window_placement.h"
#include "xr_stage/gpu_capture/gpu_capture.h"
#include "xr_stage/gpu_capture/platform/capture_target_resolution.h"
#include "xr_stage/stage_plugins/rendering_window_manager/camera_fov.h"
#include "xr_stage/stage_plugins/rendering_window_manager/chrome_bar.h"
#include "xr_stage/stage_plugins/rendering_window_manager/display_setups.h"
#include "xr_stage/stage_plugins/rendering_window_manager/log.h"
#include "xr_stage/stage_plugins/rendering_window_manager/native_fit.h"
#include "xr_stage/stage_plugins/rendering_window_manager/panel_arrangement.h"
#include "xr_stage/stage_plugins/rendering_window_manager/panel_geometry.h"
#include "xr_stage/stage_plugins/rendering_window_manager/panel_highlight.h"
#include "xr_stage/stage_plugins/rendering_window_manager/panel_pointer_input.h"
#include "xr_stage/stage_plugins/rendering_window_manager/window_input_forwarding.h"

namespace xr_stage::stage_plugins::rendering_window_manager {
namespace {

using common_kox::data::RenderingWindow;
using data::WebWindowRoot;
using engine::assets::Assets;
using engine::ecs::Entity;
using engine::ecs::Trigger;
using engine::ecs::World;
using engine::render::Color;
using engine::render::StandardMaterial;
using engine::transform::Transform;

// The placeholder a panel shows until its capture fills the image.
constexpr Color kPlaceholder = Color::rgba(0.05f, 0.06f, 0.08f, 1.0f);

bool auto_sync_monitors(const World& world) {
  const auto* s = world.get_resource<persistent_store::Persistent<data::AppSettings>>();
  return s && s->is_loaded() && s->get().auto_sync_monitors;
}

bool use_native_3dof(const World& world) {
  const auto* cli = world.get_resource<common_kox::data::CliArgs>();
  return cli && cli->use_native_3dof;
}

// Panels are placed in front of this: the first camera, else where the camera will be.
Transform reference_transform(World& world) {
  for (auto [e, t] : world.query<const Transform, engine::ecs::With<engine::render::Camera3d>>())
    return t;
  const auto* device = world.get_resource<data::ArSpaceDevice>();
  if (device && device->is_openxr()) {
    return Transform::from_xyz(0, 0, 0).looking_at({0, 0, -1}, {0, 1, 0});
  }
  return Transform::from_xyz(0, 0, 5).looking_at({0, 0, -5}, {0, 1, 0});
}

Assets<StandardMaterial>* standard_materials(World& world) {
  return world.get_resource_mut<Assets<StandardMaterial>>();
}

}  // namespace

WindowCapture start_window_capture(World& world, const RenderingWindow& window, float fov,
                                   bool curved, float curvature,
                                   std::optional<float> corner_radius) {
  float pw = static_cast<float>(window.width);
  float ph = static_cast<float>(window.height);
  const auto target =
      gpu_capture::platform::find_capture_monitor(window);  // the desktop is listed once per panel
  if (const auto frame = gpu_capture::platform::resolve_capture_target(window, target)) {
    common_kox::print_line(fmt::format("Output frame size: {} x {}, Rendering frame size: {} x {}",
                                       frame->first, frame->second, pw, ph));
    pw = static_cast<float>(frame->first);
    ph = static_cast<float>(frame->second);
  } else {
    common_kox::print_line("Target not found for screen capture");
  }
  const auto [w, h] = panel_world_size(window, fov);
  common_kox::print_line(fmt::format("VideoDecoderSize: {} x {}", w, h));
  const float c = curved ? curvature : 0.0f;

  auto& images = world.resource_mut<Assets<engine::render::Image>>();
  auto& meshes = world.resource_mut<Assets<engine::mesh::Mesh>>();
  WindowCapture out;
  out.info.rendering_window = window;
  out.info.image = images.add(engine::render::Image::filled(1, 1, kPlaceholder));
  out.info.mesh = meshes.add(curved_panel_mesh(w, h, c));
  out.info.pixel_width = common_kox::saturating_cast<std::uint32_t>(pw);
  out.info.pixel_height = common_kox::saturating_cast<std::uint32_t>(ph);
  out.info.size = {w, h};
  out.info.curvature = c;
  if (auto* panel_materials = world.get_resource_mut<Assets<data::GpuPanelMaterial>>()) {
    data::GpuPanelMaterial m;
    m.params = data::panel_params(w, h, corner_radius);
    m.texture = out.info.image;
    out.panel_material = panel_materials->add(m);
    const auto request = gpu_capture::platform::capture_request_from_window(window, target);
    if (!gpu_capture::start_gpu_capture(world, request, out.info.image, out.panel_material)) {
      log()->warn("GPU capture failed to start for monitor {}", window.name);
    }
  }
  if (standard_materials(world) && !out.panel_material) {
    StandardMaterial m;
    m.base_color_texture = out.info.image;
    m.unlit = true;
    out.material = world.resource_mut<Assets<StandardMaterial>>().add(m);
  }
  return out;
}

void rebuild_panel_mesh(World& world, const data::VideoRendererInfo& info) {
  auto* meshes = world.get_resource_mut<Assets<engine::mesh::Mesh>>();
  if (!meshes) return;
  if (auto* mesh = meshes->get_mut(info.mesh)) {
    *mesh = curved_panel_mesh(info.size.x, info.size.y, info.curvature);
  }
}

Entity spawn_rendering_window(World& world, const Transform& transform, WindowCapture capture) {
  const float width = capture.info.size.x;
  const float height = capture.info.size.y;
  const float c = std::clamp(capture.info.curvature, 0.0f, 1.0f);
  const data::VideoRendererInfo chrome = capture.info;
  const float s = chrome_scale(width);
  auto commands = world.commands();
  const auto mesh = capture.info.mesh;
  auto panel =
      commands.spawn(engine::mesh::Mesh3d{mesh}, transform, data::InputControllableEntity{},
                     GpuVideoRenderer{}, std::move(capture.info));
  if (capture.material) {
    panel.insert(engine::render::MeshMaterial3d<StandardMaterial>{capture.material});
  }
  if (capture.panel_material) {
    panel.insert(engine::render::MeshMaterial3d<data::GpuPanelMaterial>{capture.panel_material});
  }
  observe_panel_pointer(panel);
  const Entity panel_entity = panel.id();
  if (!standard_materials(world)) return panel_entity;

  RenderingChromeBar bar;
  bar.normal_material = chrome_material(world, Color::rgba(0.1f, 0.12f, 0.18f, 0.95f));
  bar.hover_material = chrome_material(world, Color::rgba(0.16f, 0.2f, 0.28f, 0.98f));
  bar.grab_material = chrome_material(world, Color::rgba(0.24f, 0.36f, 0.58f, 0.98f));
  bar.panel = panel_entity;
  float bar_width = std::min(0.24f * s, 0.4f * width);
  if (std::isnan(0.4f * width)) bar_width = 0.24f * s;
  const auto bar_mesh = world.resource_mut<Assets<engine::mesh::Mesh>>().add(
      rounded_bar_mesh(bar_width, 0.038f * s, c));
  Transform bar_transform =
      Transform::from_xyz(0, -(height / 2 + 0.019f * s + 0.016f * s), -0.005f * s);
  bar_transform.rotation = panel_flip_rotation();
  const auto normal = bar.normal_material;
  const Entity bar_entity = commands
                                .spawn(engine::mesh::Mesh3d{bar_mesh},
                                       engine::render::MeshMaterial3d<StandardMaterial>{normal},
                                       bar_transform, engine::render::Visibility::Visible,
                                       std::move(bar), engine::ecs::Parent(panel_entity))
                                .id();
  spawn_chrome_bar_parts(world, bar_entity, panel_entity, chrome);
  return panel_entity;
}

namespace {

// Frees one panel's capture, image and mesh (the renderer's shutdown calls it for every panel).
void release_panel_assets(World& world, const data::VideoRendererInfo& info) {
  if (auto* images = world.get_resource_mut<Assets<engine::render::Image>>()) {
    images->remove(info.image.id());
  }
  if (auto* meshes = world.get_resource_mut<Assets<engine::mesh::Mesh>>()) {
    meshes->remove(info.mesh.id());
  }
  if (auto* registry = world.get_resource_mut<gpu_capture::GpuCaptureRegistry>()) {
    registry->remove_for_image(info.image.id());
  }
}

// Clears every reference to a panel that goes away, so that nothing drags or locks a dead entity.
void forget_panel(World& world, Entity panel) {
  if (auto* state = world.get_resource_mut<data::AppState>();
      state && state->grabbed_panel == panel) {
    state->grabbed_panel.reset();
  }
  if (auto* drag = world.get_resource_mut<data::WindowHandleDragState>();
      drag && drag->entity == panel) {
    drag->entity.reset();
    drag->active = false;
  }
  // The whole release: the window also lets go of what it was given to hold.
  if (const auto* lock = world.get_resource<data::AppCursorLockState>();
      lock && lock->locked_panel == panel) {
    release_cursor_lock(world);
  }
}

struct OpenPanel {
  Entity entity;
  Transform transform;
  data::VideoRendererInfo info;
};

std::vector<OpenPanel> open_panels(World& world) {
  std::vector<OpenPanel> out;
  for (auto [e, t, info] : world.query<const Transform, const data::VideoRendererInfo>()) {
    out.push_back({e, t, info});
  }
  return out;
}

void observe_activate_monitor(Trigger<data::ActivateMonitorTrigger> t, World& world) {
  const std::vector<RenderingWindow> windows = t->monitors;
  if (windows.empty()) return;
  const float fov = stored_camera_fov(world);

  std::map<std::uint32_t, Transform> saved;
  // A replaced panel's unfitted place: its fitted one would be fitted again and drift.
  std::map<std::uint32_t, glm::vec3> fitted_from;
  std::vector<data::PlacedPanel> free_space;
  for (const auto& panel : open_panels(world)) {
    const bool replaced = std::any_of(windows.begin(), windows.end(), [&](const auto& w) {
      return w.id == panel.info.rendering_window.id;
    });
    if (!replaced) {
      // Open panels are obstacles too, or a new one lands on top of the last; a fitted one
      // counts where it stands unfitted, where the new panel's own place is kept.
      const auto* b = world.get<data::NativeViewportBaseline>(panel.entity);
      const auto p = b ? b->translation : panel.transform.translation;
      free_space.push_back({p.x, p.y, p.z, b ? b->size.x : panel.info.size.x});
      continue;
    }
    saved[panel.info.rendering_window.id] = panel.transform;
    if (const auto* b = world.get<data::NativeViewportBaseline>(panel.entity)) {
      fitted_from[panel.info.rendering_window.id] = b->translation;
    }
    forget_panel(world, panel.entity);
    release_panel_assets(world, panel.info);
    world.commands().entity(panel.entity).despawn();
  }
  for (auto [e, at, web] : world.query<const Transform, const WebWindowRoot>()) {
    free_space.push_back({at.translation.x, at.translation.y, at.translation.z, web.width});
  }

  const Transform reference = reference_transform(world);
  const auto* gap = world.get_resource<data::BasicModeGap>();
  const auto* curvature = world.get_resource<data::BasicModeCurvature>();
  struct Record {
    Transform transform;
    RenderingWindow window;
    bool curved = false;
    float curvature = 0.0f;
  };
  std::vector<Record> records;
  for (const auto& window : windows) {
    if (window.width == 0 || window.height == 0) {
      log()->warn("skipping screen {} of size {} x {}", window.id, window.width, window.height);
      continue;
    }
    if (auto it = saved.find(window.id); it != saved.end()) {
      records.push_back({it->second, window, false, 0.0f});
      continue;
    }
    const auto [w, h] = panel_world_size(window, fov);
    data::PlacementRequest request;
    request.camera = {reference.rotation, reference.translation, reference.scale};
    request.width = w;
    request.panels = free_space;
    request.gap = gap ? gap->value : 0.1f;
    request.curvature = curvature ? curvature->value : 0.0f;
    request.mirrored = true;
    const auto placed = data::place_window(std::move(request));
    Transform tr;
    tr.translation = placed.transform.translation;
    tr.rotation = placed.transform.rotation;
    free_space.push_back({tr.translation.x, tr.translation.y, tr.translation.z, w});
    records.push_back({tr, window, placed.curvature > 0.001f, placed.curvature});
  }

  const bool native = use_native_3dof(world);
  for (const auto& r : records) {
    common_kox::print_line(fmt::format("Activating Monitor: {}", r.window.encode_to_json()));
    auto capture = start_window_capture(world, r.window, fov, r.curved, r.curvature);
    const auto unfitted = fitted_from.find(r.window.id);
    const data::NativeViewportBaseline baseline{capture.info.size, unfitted != fitted_from.end()
                                                                       ? unfitted->second
                                                                       : r.transform.translation};
    const Entity panel = spawn_rendering_window(world, r.transform, std::move(capture));
    // Without a baseline the native fit would never reach panels opened one by one.
    if (native) world.commands().entity(panel).insert(baseline);
  }
  if (native && !records.empty() && windows.size() < 2) {
    world.resource_mut<NativeViewportFitTracker>().last_window_size.reset();
  }

  if (windows.size() >= 2) {
    if (auto_sync_monitors(world)) world.commands().trigger(data::SyncDisplayPositionsTrigger{});
    if (use_native_3dof(world)) {
      world.resource_mut<NativeViewportFitTracker>().last_window_size.reset();
    } else {
      world.commands().trigger(data::ZoomOutCameraTrigger{});
    }
  }
}

void observe_deactivate_monitor(Trigger<data::DeactivateMonitorTrigger> t, World& world) {
  common_kox::print_line(fmt::format("Monitor Deactivated: {}", t->window.id));
  for (const auto& panel : open_panels(world)) {
    if (panel.info.rendering_window.id != t->window.id) continue;
    forget_panel(world, panel.entity);
    common_kox::print_line(fmt::format("Removing Entity {}", panel.entity));
    release_panel_assets(world, panel.info);
    world.commands().entity(panel.entity).despawn();
  }
}

}  // namespace

void RenderingWindowManagerPlugin::build(engine::app::App& app) {
  app.world().init_resource<NativeViewportFitTracker>();
  add_panel_highlight_systems(app);
  add_chrome_bar_systems(app);
  add_display_setup_observers(app);
  app.add_observer(observe_activate_monitor);
  app.add_observer(observe_deactivate_monitor);
  add_zoom_out_observer(app);
  add_fit_observer(app);
  add_panel_arrangement_observers(app);
  add_camera_fov_observer(app);
  add_basic_grid_observer(app);
  add_native_refit(app, cli_args.use_native_3dof);
  add_window_input_forwarding(app);  // last: it reads the frame's final lock state
}

}  // namespace xr_stage::stage_plugins::rendering_window_manager
