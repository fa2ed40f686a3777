#include "xr_stage/stage_plugins/app_launcher/app_launcher.h"

#include <algorithm>

#include "engine/mesh/mesh.h"
#include "engine/mesh/mesh_plugin.h"
#include "engine/picking/events.h"
#include "engine/picking/picking_plugin.h"
#include "engine/render/gui_stacked.h"
#include "engine/render/visibility.h"
#include "shared/persistent_store/persistent.h"
#include "xr_stage/data/app_triggers.h"
#include "xr_stage/stage_plugins/app_icons/chrome_icon.h"
#include "xr_stage/stage_plugins/app_icons/text_label.h"
#include "xr_stage/stage_plugins/app_icons/web_app_icon.h"
#include "xr_stage/stage_plugins/app_launcher/launcher_panel.h"
#include "xr_stage/stage_plugins/app_launcher/log.h"

namespace xr_stage::stage_plugins::app_launcher {
namespace {

using engine::assets::Assets;
using engine::assets::Handle;
using engine::ecs::Entity;
using engine::ecs::Parent;
using engine::ecs::Trigger;
using engine::ecs::World;
using engine::mesh::Mesh;
using engine::mesh::Mesh3d;
using engine::picking::Pickable;
using engine::picking::Pointer;
using engine::render::Color;
using engine::render::Image;
using engine::render::MeshMaterial3d;
using engine::render::StandardMaterial;
using engine::render::Visibility;
using engine::transform::Transform;
using Settings = persistent_store::Persistent<data::AppSettings>;

constexpr float kLabelMetresPerPixel = 0.0003f;

// ---- pointer observers on tiles and buttons ----

void on_item_pointer_click(Trigger<Pointer<engine::picking::Click>> t, World& world) {
  const auto* item = world.get<AppLauncherItem>(t.target());
  if (!item) return;
  world.commands().trigger(data::LaunchWebAppTrigger{item->app});
}

void on_edit_pointer_click(Trigger<Pointer<engine::picking::Click>>, World& world) {
  world.commands().trigger(data::OpenWebAppsSettingsTrigger{});
}

void on_close_pointer_click(Trigger<Pointer<engine::picking::Click>>, World& world) {
  world.commands().trigger(data::CloseAppLauncherTrigger{});
}

// ---- the build ----

struct Build {
  World& world;
  Entity root;
  TileMeshes meshes;
};

void spawn_tile(Build& b, const data::WebAppDefinition& app, std::size_t slot,
                const MeshMaterial3d<StandardMaterial>& background) {
  auto& images = b.world.resource_mut<Assets<Image>>();
  const auto icon = app_icons::make_web_app_icon(app, images);
  const auto icon_material =
      icon ? launcher_material(b.world, Color::white(), *icon)
           : launcher_material(
                 b.world, Color::rgba(app.color_rgb.r, app.color_rgb.g, app.color_rgb.b, 1.0f));
  spawn_launcher_tile<LauncherHoverScale>(b.world, b.root, b.meshes, web_app_slot(slot),
                                          AppLauncherItem{app}, background, icon_material,
                                          on_item_pointer_click);
}

void spawn_edit_button(Build& b, std::size_t slot) {
  auto& images = b.world.resource_mut<Assets<Image>>();
  const auto icon = app_icons::builtin_app_icon("edit", images);
  const auto icon_material =
      icon ? launcher_material(b.world, Color::white(), *icon)
           : launcher_material(b.world, Color::rgba(0.15f, 0.18f, 0.25f, 0.85f));
  const Entity edit = spawn_launcher_tile<LauncherHoverScale>(
      b.world, b.root, b.meshes, web_app_slot(slot), AppLauncherEditButton{},
      launcher_material(b.world, Color::rgba(0.38f, 0.42f, 0.54f, 0.85f)), icon_material,
      on_edit_pointer_click);
  if (auto label = app_icons::make_text_label("Edit", 20.0f, true, images)) {
    const glm::vec2 size = label_quad_size(label->second, kLabelMetresPerPixel);
    b.world.commands().spawn(
        Mesh3d{add_launcher_mesh(b.world, engine::mesh::rectangle(size.x, size.y))},
        launcher_material(b.world, Color::white(), label->first, true),
        Transform::from_xyz(0, -0.046f, 0.005f), Visibility::Inherited, Pickable::ignore(),
        Parent(edit));
  }
}

void spawn_close_button(Build& b, float y) {
  auto& images = b.world.resource_mut<Assets<Image>>();
  const auto cross = images.add(app_icons::make_chrome_icon(app_icons::ChromeIcon::Close));
  spawn_launcher_button<LauncherHoverScale, AppLauncherCloseButton>(
      b.world, b.root, add_button_meshes(b.world), {0, y}, Color::rgba(0.32f, 0.2f, 0.24f, 0.92f),
      cross, Color::white(), true, on_close_pointer_click);
}

// ---- observers of the launcher triggers ----

void observe_open_launcher(Trigger<data::OpenAppLauncherTrigger>, World& world) {
  const auto previous = despawn_previous_roots<AppLauncherRoot>(world);
  const auto pose = previous ? previous : pose_in_front_of_camera(world, true);
  if (!pose) {
    log()->warn("Cannot open app launcher: no active 3D camera found");
    return;
  }
  // The panel stands among the settings window and dialogs like one more window.
  const Entity root =
      world.commands()
          .spawn(AppLauncherRoot{}, *pose, Visibility::Visible, engine::render::GuiStacked{})
          .id();
  const auto& web_apps = world.resource<Settings>().get().web_apps;
  const std::vector<data::WebAppDefinition> shown(
      web_apps.begin(),
      web_apps.begin() + static_cast<std::ptrdiff_t>(std::min(web_apps.size(), kMaxTiles)));
  Build b{world, root, add_tile_meshes(world)};
  const auto background = launcher_material(world, Color::rgba(0.18f, 0.2f, 0.26f, 0.85f));
  float lowest = 0.0f;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    spawn_tile(b, shown[i], i, background);
    lowest = std::min(lowest, web_app_slot(i).y);
  }
  spawn_edit_button(b, shown.size());
  lowest = std::min(lowest, web_app_slot(shown.size()).y);
  const float close_y = std::min(lowest - 0.075f, -0.165f);
  spawn_close_button(b, close_y);
  PanelBounds bounds;
  for (std::size_t i = 0; i <= shown.size(); ++i) bounds.include(web_app_slot(i));
  bounds.include({0, close_y});
  spawn_click_backing(world, root, bounds);
  auto& state = world.resource_mut<AppLauncherState>();
  state.is_open = true;
  state.root = root;
}

void observe_close_launcher(Trigger<data::CloseAppLauncherTrigger>, World& world) {
  close_launcher_panel<AppLauncherRoot, AppLauncherState>(world);
}

void observe_toggle_launcher(Trigger<data::ToggleAppLauncherTrigger>, World& world) {
  toggle_launcher_panel<AppLauncherState, data::OpenAppLauncherTrigger,
                        data::CloseAppLauncherTrigger>(world);
}

void observe_refresh_launcher(Trigger<data::RefreshAppLauncherTrigger>, World& world) {
  if (world.resource<AppLauncherState>().is_open) {
    world.commands().trigger(data::OpenAppLauncherTrigger{});
  }
}

// Starting any web app, from a tile or elsewhere, closes the launcher.
void observe_launch_web_app(Trigger<data::LaunchWebAppTrigger>, World& world) {
  world.commands().trigger(data::CloseAppLauncherTrigger{});
}

void animate_launcher_hover(World& world) { animate_hover<LauncherHoverScale>(world); }

}  // namespace

glm::vec2 web_app_slot(std::size_t slot) {
  const auto i = static_cast<float>(slot);
  if (slot < 4) return {(i - 1.5f) * kSlotPitch, kRowPitch};
  if (slot < 9) return {(i - 6.0f) * kSlotPitch, 0.0f};
  return {(i - 10.5f) * kSlotPitch, -kRowPitch};
}

void AppLauncherPlugin::build(engine::app::App& app) {
  app.init_resource<AppLauncherState>();
  app.add_observer(observe_toggle_launcher);
  app.add_observer(observe_open_launcher);
  app.add_observer(observe_refresh_launcher);
  app.add_observer(observe_close_launcher);
  app.add_observer(observe_launch_web_app);
  app.add_systems(engine::app::Update, animate_launcher_hover);
}

}  // namespace xr_stage::stage_plugins::app_launcher
