// observe_launch_web_app: a new web-app window, sized from the panels already in the space,
// placed on the circle around the camera and bent to it, built in one batch of commands.

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include <fmt/format.h>

#include "engine/assets/assets.h"
#include "engine/picking/picking_plugin.h"
#include "engine/render/camera.h"
#include "engine/render/color.h"
#include "engine/render/image.h"
#include "engine/render/visibility.h"
#include "shared/common_kox/data/common_monitor_handler.h"
#include "shared/persistent_store/persistent.h"
#include "xr_stage/data/ar_space_device.h"
#include "xr_stage/data/basic_mode_curvature.h"
#include "xr_stage/data/basic_mode_gap.h"
#include "xr_stage/data/input_controllable_entity.h"
#include "xr_stage/data/video_renderer_info.h"
#include "xr_stage/data/webview_rounded_panel_material.h"
#include "xr_stage/data/window_placement.h"
#include "xr_stage/stage_plugins/app_icons/chrome_icon.h"
#include "xr_stage/stage_plugins/browser_panel/browser_panel.h"
#include "xr_stage/stage_plugins/rendering_window_manager/camera_fov.h"
#include "xr_stage/stage_plugins/web_window_manager/log.h"
#include "xr_stage/stage_plugins/web_window_manager/web_panel_mesh.h"
#include "xr_stage/stage_plugins/web_window_manager/web_window_manager.h"
#include "xr_stage/stage_plugins/web_window_manager/web_window_parts.h"

namespace xr_stage::stage_plugins::web_window_manager {
namespace {

using app_icons::ChromeIcon;
using engine::assets::Assets;
using engine::assets::Handle;
using engine::ecs::Entity;
using engine::ecs::Parent;
using engine::ecs::World;
using engine::mesh::Mesh;
using engine::mesh::Mesh3d;
using engine::render::Color;
using engine::render::MeshMaterial3d;
using engine::render::StandardMaterial;
using engine::render::Visibility;
using engine::transform::Transform;

constexpr float kBrowserWidth = 1920.0f;
constexpr float kLeastBrowserHeight = 100.0f;
// A taller page would cost hundreds of megabytes per frame.
constexpr float kLargestBrowserHeight = 4096.0f;

bool usable_size(glm::vec2 size) {
  return std::isfinite(size.x) && std::isfinite(size.y) && size.x > 0.0f && size.y > 0.0f;
}

StandardMaterialHandle flat_material(
    World& world, Color color, bool double_sided,
    engine::render::AlphaMode alpha = engine::render::AlphaMode::Blend) {
  StandardMaterial m;
  m.base_color = color;
  m.unlit = true;
  m.double_sided = double_sided;
  m.alpha_mode = alpha;
  return world.resource_mut<Assets<StandardMaterial>>().add(m);
}

// Blended draws are sorted by their origins only: on a window turned towards the camera the bar's
// centre can be nearer than its end buttons and would be drawn over them. Drawn opaque, the bar
// writes depth and the buttons, title and notch just in front of it always show.
StandardMaterialHandle bar_material(World& world, Color color) {
  return flat_material(world, color, true, engine::render::AlphaMode::Opaque);
}

struct ButtonPlan {
  ChromeButtonKind kind;
  ChromeAnchor anchor;
  float offset;
};
constexpr ButtonPlan kButtons[] = {
    {ChromeButtonKind::Back, ChromeAnchor::Left, 0.055f},
    {ChromeButtonKind::Forward, ChromeAnchor::Left, 0.115f},
    {ChromeButtonKind::Reload, ChromeAnchor::Left, 0.175f},
    {ChromeButtonKind::Curvature, ChromeAnchor::Left, 0.235f},
    {ChromeButtonKind::Close, ChromeAnchor::Right, 0.055f},
};

Color button_color(ChromeButtonKind kind) {
  switch (kind) {
    case ChromeButtonKind::Back:
    case ChromeButtonKind::Forward:
      return Color::rgba(0.20f, 0.48f, 0.90f, 0.98f);
    case ChromeButtonKind::Reload:
      return Color::rgba(0.12f, 0.70f, 0.52f, 0.98f);
    case ChromeButtonKind::Curvature:
      return Color::rgba(0.58f, 0.35f, 0.92f, 0.98f);
    case ChromeButtonKind::Close:
      break;
  }
  return Color::rgba(0.92f, 0.22f, 0.28f, 0.98f);
}

// Panels already in the space for the placement, and the size the new window takes.
struct SpaceSurvey {
  std::vector<data::PlacedPanel> panels;
  WindowSizeSources sizes;
};

SpaceSurvey survey_space(World& world) {
  SpaceSurvey s;
  for (auto [e, t, info] : world.query<const Transform, const data::VideoRendererInfo>()) {
    s.panels.push_back({t.translation.x, t.translation.y, t.translation.z, info.size.x});
    s.sizes.last_panel = info.size;
  }
  for (auto [e, t, root] : world.query<const Transform, const WebWindowRoot>()) {
    s.panels.push_back({t.translation.x, t.translation.y, t.translation.z, root.width});
    if (!s.sizes.first_web_window) s.sizes.first_web_window = glm::vec2(root.width, root.height);
  }
  s.sizes.camera_fov = rendering_window_manager::stored_camera_fov(world);
  if (!s.sizes.last_panel && !s.sizes.first_web_window) {
    const auto monitors = common_kox::data::CommonMonitorHandler::get_rendering_windows();
    if (!monitors.empty()) {
      s.sizes.first_monitor = glm::vec2(static_cast<float>(monitors.front().width),
                                        static_cast<float>(monitors.front().height));
    }
  }
  return s;
}

data::PlacementTransform camera_pose(World& world) {
  for (auto [e, camera, t] : world.query<const engine::render::Camera, const Transform>()) {
    return {t.rotation, t.translation, t.scale};
  }
  const auto* device = world.get_resource<data::ArSpaceDevice>();
  data::PlacementTransform pose;
  if (!(device && device->is_openxr())) pose.translation = {0.0f, 0.0f, 5.0f};
  return pose;
}

template <typename R>
float resource_value(World& world, float fallback) {
  const auto* r = world.get_resource<R>();
  return r ? r->value : fallback;
}

}  // namespace

glm::vec2 browser_pixel_size(glm::vec2 size) {
  const float height = std::round(kBrowserWidth * size.y / size.x);
  if (!(height >= kLeastBrowserHeight)) return {kBrowserWidth, kLeastBrowserHeight};
  return {kBrowserWidth, std::min(height, kLargestBrowserHeight)};
}

glm::vec2 choose_web_window_size(const WindowSizeSources& sources) {
  if (sources.last_panel && usable_size(*sources.last_panel)) return *sources.last_panel;
  if (sources.first_web_window && usable_size(*sources.first_web_window)) {
    return *sources.first_web_window;
  }
  const float side = sources.camera_fov * 0.13333334f;
  glm::vec2 monitor(1920.0f, 1080.0f);
  if (sources.first_monitor && usable_size(*sources.first_monitor))
    monitor = *sources.first_monitor;
  const float longest = std::max(monitor.x, monitor.y);
  return {monitor.x * side / longest, monitor.y * side / longest};
}

engine::transform::Transform chrome_child_transform(glm::vec3 rest, float width, float curvature) {
  Transform t;
  const float c = std::clamp(curvature, 0.0f, 1.0f);
  if (!(c >= 0.001f)) {
    t.translation = rest;
    return t;
  }
  const float theta = std::numbers::pi_v<float> * c;
  const float radius = width / theta;
  const float a = theta * (std::clamp((width / 2 + rest.x) / width, 0.0f, 1.0f) - 0.5f);
  t.translation = {(radius - rest.z) * std::sin(a), rest.y,
                   radius - (radius - rest.z) * std::cos(a)};
  t.rotation = glm::angleAxis(-a, glm::vec3(0.0f, 1.0f, 0.0f));
  return t;
}

glm::vec3 chrome_rest_position(ChromeAnchor anchor, float offset, float width, float z) {
  const float n = chrome_unit(width);
  switch (anchor) {
    case ChromeAnchor::Left:
      return {-width / 2 + offset * n, 0.0f, z};
    case ChromeAnchor::Center:
      return {offset * n, 0.0f, z};
    case ChromeAnchor::Right:
      break;
  }
  return {width / 2 - offset * n, 0.0f, z};
}

void launch_web_window(World& world, const data::WebAppDefinition& app) {
  log()->info("Launching 3D Web App: {} ({})", app.title, app.url);
  const SpaceSurvey space = survey_space(world);
  const glm::vec2 size = choose_web_window_size(space.sizes);
  const float w = size.x;
  const float h = size.y;
  const auto placement = data::place_window({
      .camera = camera_pose(world),
      .width = w,
      .panels = space.panels,
      .gap = resource_value<data::BasicModeGap>(world, 0.1f),
      .curvature = resource_value<data::BasicModeCurvature>(world, 0.0f),
      .mirrored = false,
  });
  const float c = placement.curvature;
  const glm::vec2 pixels = browser_pixel_size(size);
  const float n = chrome_unit(w);

  auto& meshes = world.resource_mut<Assets<Mesh>>();
  const auto surface_mesh = meshes.add(curved_panel_mesh(w, h, c));
  const auto border_mesh = meshes.add(curved_panel_mesh(w + 0.006f * n, h + 0.006f * n, c));
  const auto bar_mesh = meshes.add(curved_pill_mesh(std::min(0.24f * n, 0.4f * w), 0.038f * n, c));
  const auto button_mesh = meshes.add(engine::mesh::circle(0.024f * n, 32));
  const auto icon_mesh = meshes.add(engine::mesh::rectangle(0.026f * n, 0.026f * n));

  data::WebviewRoundedExtension page_material;
  page_material.params.corner_radius = 0.015f;
  page_material.params.aspect = w / h;
  const auto webview_material =
      world.resource_mut<Assets<data::WebviewRoundedExtension>>().add(page_material);
  const auto border_material =
      flat_material(world, Color::rgba(0.55f, 0.35f, 0.98f, 0.92f), /*double_sided=*/false);
  const auto idle = bar_material(world, Color::rgba(0.10f, 0.12f, 0.18f, 0.95f));
  const auto hover = bar_material(world, Color::rgba(0.16f, 0.20f, 0.28f, 0.98f));
  const auto active = bar_material(world, Color::rgba(0.24f, 0.36f, 0.58f, 0.98f));
  const auto blue = flat_material(world, button_color(ChromeButtonKind::Back), true);

  auto commands = world.commands();
  const Entity root = commands
                          .spawn(Transform{placement.transform.translation,
                                           placement.transform.rotation, glm::vec3(1.0f)},
                                 Visibility::Visible, data::InputControllableEntity{})
                          .id();
  const Entity border =
      commands
          .spawn(WebWindowBorder{root, Entity::placeholder()}, Mesh3d{border_mesh},
                 MeshMaterial3d<StandardMaterial>{border_material},
                 Transform::from_xyz(0, 0, -0.002f * n), Visibility::Hidden, Parent(root))
          .id();
  const Entity surface =
      commands
          .spawn(browser_panel::WebviewSource{app.url},
                 browser_panel::WebviewSize{static_cast<std::uint32_t>(pixels.x),
                                            static_cast<std::uint32_t>(pixels.y)},
                 WebviewWindowSurface{root}, Mesh3d{surface_mesh},
                 MeshMaterial3d<data::WebviewRoundedExtension>{webview_material}, Transform{},
                 Visibility::Visible, Parent(root))
          .id();
  commands.entity(border).insert(WebWindowBorder{root, surface});
  attach_surface_observers(commands, surface);

  const Entity bar = commands
                         .spawn(WebChromeBar{idle, hover, active, root, surface}, Mesh3d{bar_mesh},
                                MeshMaterial3d<StandardMaterial>{idle},
                                Transform::from_xyz(0, h / 2 + 0.016f * n + 0.019f * n, 0.005f * n),
                                Visibility::Visible, Parent(root))
                         .id();
  attach_bar_observers(commands, bar);

  const Entity notch =
      commands
          .spawn(ChromeMiniNotch{}, Transform::from_xyz(0, 0, 0.003f * n), Visibility::Inherited,
                 engine::picking::Pickable::ignore(), Parent(bar))
          .id();
  rendering_window_manager::add_chrome_label(
      world, notch, {"...", 18.0f * n, Color::rgba(0.85f, 0.85f, 0.90f, 1.0f)});

  auto* images = world.get_resource_mut<Assets<engine::render::Image>>();
  const auto spawn_title = [&] {
    const ChromeBarChild place{ChromeAnchor::Center, 0.0f, root,
                               chrome_rest_position(ChromeAnchor::Center, 0.0f, w, 0.004f * n)};
    Transform t = chrome_child_transform(place.rest_position, w, c);
    t.scale = glm::vec3(0.0f);
    const Entity title = commands
                             .spawn(place, WebChromeTitleText{surface}, t, Visibility::Hidden,
                                    engine::picking::Pickable::ignore(), Parent(bar))
                             .id();
    rendering_window_manager::add_chrome_label(
        world, title,
        {title_line(app.title, app.url), 13.0f * n, Color::rgba(0.92f, 0.94f, 0.98f, 1.0f)});
  };
  for (const ButtonPlan& plan : kButtons) {
    if (plan.kind == ChromeButtonKind::Close) spawn_title();
    const ChromeBarChild place{plan.anchor, plan.offset, root,
                               chrome_rest_position(plan.anchor, plan.offset, w, 0.004f * n)};
    Transform t = chrome_child_transform(place.rest_position, w, c);
    t.scale = glm::vec3(0.0f);
    const bool is_blue =
        plan.kind == ChromeButtonKind::Back || plan.kind == ChromeButtonKind::Forward;
    const auto material = is_blue ? blue : flat_material(world, button_color(plan.kind), true);
    const Entity button =
        commands
            .spawn(place, WebChromeButton{plan.kind, root, surface}, Mesh3d{button_mesh},
                   MeshMaterial3d<StandardMaterial>{material}, t, Visibility::Hidden, Parent(bar))
            .id();
    attach_button_observers(commands, button);
    Handle<engine::render::Image> icon;
    if (images) {
      icon = images->add(app_icons::make_chrome_icon(static_cast<ChromeIcon>(plan.kind)));
    }
    const auto icon_material =
        rendering_window_manager::chrome_material(world, Color::white(), icon);
    commands.spawn(Mesh3d{icon_mesh}, MeshMaterial3d<StandardMaterial>{icon_material},
                   Transform::from_xyz(0, 0, 0.002f * n), Visibility::Inherited,
                   engine::picking::Pickable::ignore(), Parent(button));
  }

  WebWindowRoot window{.app = app,
                       .current_url = app.url,
                       .current_title = app.title,
                       .surface_mesh = surface_mesh,
                       .border_mesh = border_mesh,
                       .bar_mesh = bar_mesh,
                       .surface = surface,
                       .border = border,
                       .chrome_bar = bar,
                       .width = w,
                       .height = h,
                       .curvature = c};
  commands.entity(root).insert(std::move(window));
}

std::string title_line(const std::string& title, const std::string& url) {
  return fmt::format("{}  \u00b7  {}", title, url);
}

}  // namespace xr_stage::stage_plugins::web_window_manager
