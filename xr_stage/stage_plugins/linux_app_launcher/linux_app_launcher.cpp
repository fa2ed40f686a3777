#include "xr_stage/stage_plugins/linux_app_launcher/linux_app_launcher.h"

#include <algorithm>
#include <cmath>
#include <span>

#include <fmt/format.h>

#include "engine/mesh/mesh.h"
#include "engine/mesh/mesh_plugin.h"
#include "engine/picking/events.h"
#include "engine/picking/picking_plugin.h"
#include "engine/render/gui_stacked.h"
#include "engine/render/material.h"
#include "engine/render/visibility.h"
#include "engine/text/text.h"
#include "shared/icon_cache/icon_cache.h"
#include "shared/persistent_store/persistent.h"
#include "xr_stage/data/app_settings.h"
#include "xr_stage/data/app_triggers.h"
#include "xr_stage/data/hidden_app_filter.h"
#include "xr_stage/stage_plugins/app_icons/chrome_icon.h"
#include "xr_stage/stage_plugins/app_icons/text_label.h"
#include "xr_stage/stage_plugins/app_launcher/launcher_panel.h"
#include "xr_stage/stage_plugins/linux_app_launcher/log.h"
#include "xr_stage/windows_apps/installed_app.h"
#include "xr_stage/windows_apps/scanner.h"

namespace xr_stage::stage_plugins::linux_app_launcher {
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
using windows_apps::AppCatalog;
using windows_apps::InstalledApp;
using Settings = persistent_store::Persistent<data::AppSettings>;
namespace panel = app_launcher;

constexpr std::string_view kNoAppsMessage = "No apps visible. Unhide apps in Manage Apps menu.";
constexpr std::string_view kPageIndicator = "Page {} / {}";
constexpr float kButtonX = 0.085f;

std::vector<std::pair<std::size_t, InstalledApp>> visible_apps(World& world) {
  const auto& apps = world.resource<AppCatalog>().apps;
  return data::visible_apps(world.resource<Settings>().get(), std::span<const InstalledApp>(apps),
                            [](const InstalledApp& a) -> const std::string& { return a.name; });
}

std::size_t page_count(std::size_t visible) { return (visible + kPageSize - 1) / kPageSize; }

// ---- pointer observers on tiles and buttons ----

// Starts the app first, then closes the panel: the triggers apply in that order.
void on_item_pointer_click(Trigger<Pointer<engine::picking::Click>> t, World& world) {
  const auto* item = world.get<LinuxAppLauncherItem>(t.target());
  if (!item) return;
  world.commands()
      .trigger(windows_apps::LaunchAppRequest{item->index})
      .trigger(data::CloseLinuxAppLauncherTrigger{});
}

void on_prev_click(Trigger<Pointer<engine::picking::Click>>, World& world) {
  world.commands().trigger(data::PrevLinuxAppLauncherPageTrigger{});
}

void on_next_click(Trigger<Pointer<engine::picking::Click>>, World& world) {
  world.commands().trigger(data::NextLinuxAppLauncherPageTrigger{});
}

void on_close_click(Trigger<Pointer<engine::picking::Click>>, World& world) {
  world.commands().trigger(data::CloseLinuxAppLauncherTrigger{});
}

// ---- the build ----

// A text quad under `parent`, left out when the label cannot be made.
void spawn_text(World& world, Entity parent, std::string_view text, float size, bool pill,
                float metres_per_pixel, std::optional<float> max_width, glm::vec3 at) {
  auto label = app_icons::make_text_label(text, size, pill, world.resource_mut<Assets<Image>>());
  if (!label) return;
  const glm::vec2 quad = panel::label_quad_size(label->second, metres_per_pixel, max_width);
  world.commands().spawn(
      LinuxLauncherText{std::string(text)},
      Mesh3d{panel::add_launcher_mesh(world, engine::mesh::rectangle(quad.x, quad.y))},
      panel::launcher_material(world, Color::white(), label->first, true),
      Transform::from_translation(at), Visibility::Visible, Pickable::ignore(), Parent(parent));
}

std::optional<Handle<Image>> icon_image(World& world, const InstalledApp& app) {
  if (!app.icon_path) return std::nullopt;
  auto& cache = world.resource_mut<LinuxAppIconCache>().images;
  const std::filesystem::path path(*app.icon_path);
  if (auto hit = cache.find(path); hit != cache.end()) return hit->second;
  // A file that does not load is tried again on the next build.
  auto pixels = icon_cache::load_icon_rgba(*app.icon_path);
  if (!pixels) return std::nullopt;
  Image image;
  image.width = pixels->width;
  image.height = pixels->height;
  image.data = std::move(pixels->rgba);
  auto handle = world.resource_mut<Assets<Image>>().add(std::move(image));
  cache.emplace(path, handle);
  return handle;
}

void spawn_tile(World& world, Entity root, const panel::TileMeshes& meshes, std::size_t slot,
                std::size_t index, const InstalledApp& app,
                const MeshMaterial3d<StandardMaterial>& background) {
  const auto icon = icon_image(world, app);
  const auto icon_material = icon ? panel::launcher_material(world, Color::white(), *icon)
                                  : panel::launcher_material(world, initial_colour(app.initial));
  const Entity tile = panel::spawn_launcher_tile<LinuxLauncherHoverScale>(
      world, root, meshes, page_slot(slot), LinuxAppLauncherItem{index}, background, icon_material,
      on_item_pointer_click);
  if (!icon) {
    spawn_text(world, tile, windows_apps::utf8_of(app.initial), 34.0f, false, 0.00045f,
               std::nullopt, {0, 0, 0.004f});
  }
  spawn_text(world, tile, tile_label(app.name), 20.0f, true, 0.0003f, 0.088f, {0, -0.046f, 0.005f});
}

// A round button of the panel with one of the chrome icons.
template <class Marker, class Click>
void spawn_button(World& world, Entity root, const panel::ButtonMeshes& look, float x, float y,
                  Color inner_colour, app_icons::ChromeIcon kind, Color icon_colour, bool enabled,
                  Click on_click) {
  const auto icon = world.resource_mut<Assets<Image>>().add(app_icons::make_chrome_icon(kind));
  panel::spawn_launcher_button<LinuxLauncherHoverScale, Marker>(
      world, root, look, {x, y}, inner_colour, icon, icon_colour, enabled, on_click);
}

// ---- observers of the launcher triggers ----

void observe_open_launcher(Trigger<data::OpenLinuxAppLauncherTrigger>, World& world) {
  auto& catalog = world.init_resource<AppCatalog>();
  // While the first scan is on its way its result fills the panel; a rescan here would hold
  // the frame for as long as the scan takes.
  if (catalog.apps.empty() && !catalog.scanning) {
    catalog.apps = windows_apps::scanner::scan_installed_apps();
  }
  const bool awaits_catalog = catalog.scanning;
  const auto previous = panel::despawn_previous_roots<LinuxAppLauncherRoot>(world);
  const auto pose = previous ? previous : panel::pose_in_front_of_camera(world, false);
  if (!pose) {
    log()->warn("Cannot open Linux app launcher: no active 3D camera found");
    return;
  }
  const Entity root =
      world.commands()
          .spawn(LinuxAppLauncherRoot{}, *pose, Visibility::Visible, engine::render::GuiStacked{})
          .id();

  const auto visible = visible_apps(world);
  const std::size_t n = visible.size();
  const std::size_t pages = std::max<std::size_t>(page_count(n), 1);
  auto& state = world.resource_mut<LinuxAppLauncherState>();
  state.page = std::min(state.page, pages - 1);
  const std::size_t page = state.page;
  const std::size_t first = page * kPageSize;
  const std::size_t last = std::min(first + kPageSize, n);

  const panel::TileMeshes meshes = panel::add_tile_meshes(world);
  const auto background = panel::launcher_material(world, Color::rgba(0.18f, 0.20f, 0.26f, 0.85f));
  if (n == 0)
    spawn_text(world, root, kNoAppsMessage, 22.0f, true, 0.00045f, std::nullopt, {0, 0, 0.005f});
  float lowest = 0.0f;
  for (std::size_t at = first; at < last; ++at) {
    const std::size_t slot = at - first;
    spawn_tile(world, root, meshes, slot, visible[at].first, visible[at].second, background);
    lowest = std::min(lowest, page_slot(slot).y);
  }

  const panel::ButtonMeshes look = panel::add_button_meshes(world);
  const Color enabled_inner = Color::rgba(0.20f, 0.24f, 0.34f, 0.92f);
  const Color disabled_inner = Color::rgba(0.12f, 0.14f, 0.18f, 0.4f);
  const Color disabled_icon = Color::rgba(0.4f, 0.4f, 0.4f, 0.35f);
  const float y = std::min(lowest - 0.075f, -0.165f);
  spawn_button<LinuxLauncherCloseButton>(
      world, root, look, 0, y, Color::rgba(0.32f, 0.20f, 0.24f, 0.92f),
      app_icons::ChromeIcon::Close, Color::white(), true, on_close_click);
  if (pages >= 2) {
    const bool prev = page > 0;
    const bool next = page + 1 < pages;
    spawn_button<LinuxLauncherPrevButton>(
        world, root, look, -kButtonX, y, prev ? enabled_inner : disabled_inner,
        app_icons::ChromeIcon::Back, prev ? Color::white() : disabled_icon, prev, on_prev_click);
    spawn_text(world, root, fmt::format(kPageIndicator, page + 1, pages), 18.0f, true, 0.0003f,
               std::nullopt, {0, y + 0.038f, 0.005f});
    spawn_button<LinuxLauncherNextButton>(
        world, root, look, kButtonX, y, next ? enabled_inner : disabled_inner,
        app_icons::ChromeIcon::Forward, next ? Color::white() : disabled_icon, next, on_next_click);
  }
  panel::PanelBounds bounds;
  for (std::size_t at = first; at < last; ++at) bounds.include(page_slot(at - first));
  bounds.include({pages >= 2 ? -kButtonX : 0.0f, y});
  bounds.include({pages >= 2 ? kButtonX : 0.0f, y});
  panel::spawn_click_backing(world, root, bounds);
  auto& open = world.resource_mut<LinuxAppLauncherState>();
  open.is_open = true;
  open.root = root;
  open.awaits_catalog = awaits_catalog;
}

// An open panel that was built while the catalog was still being scanned shows it once it is in.
void rebuild_when_catalog_arrives(World& world) {
  const auto& state = world.resource<LinuxAppLauncherState>();
  if (!state.is_open || !state.awaits_catalog) return;
  const auto* catalog = world.get_resource<AppCatalog>();
  if (catalog && catalog->scanning) return;
  world.resource_mut<LinuxAppLauncherState>().awaits_catalog = false;
  world.commands().trigger(data::OpenLinuxAppLauncherTrigger{});
}

void observe_close_launcher(Trigger<data::CloseLinuxAppLauncherTrigger>, World& world) {
  panel::close_launcher_panel<LinuxAppLauncherRoot, LinuxAppLauncherState>(world);
}

void observe_toggle_launcher(Trigger<data::ToggleLinuxAppLauncherTrigger>, World& world) {
  panel::toggle_launcher_panel<LinuxAppLauncherState, data::OpenLinuxAppLauncherTrigger,
                               data::CloseLinuxAppLauncherTrigger>(world);
}

// Counts the visible apps afresh: the list may have changed since the panel was built.
void observe_next_page(Trigger<data::NextLinuxAppLauncherPageTrigger>, World& world) {
  const std::size_t pages = page_count(visible_apps(world).size());
  auto& state = world.resource_mut<LinuxAppLauncherState>();
  if (state.page + 1 >= pages) return;
  ++state.page;
  world.commands().trigger(data::OpenLinuxAppLauncherTrigger{});
}

void observe_prev_page(Trigger<data::PrevLinuxAppLauncherPageTrigger>, World& world) {
  auto& state = world.resource_mut<LinuxAppLauncherState>();
  if (state.page == 0) return;
  --state.page;
  world.commands().trigger(data::OpenLinuxAppLauncherTrigger{});
}

void animate_launcher_hover(World& world) { panel::animate_hover<LinuxLauncherHoverScale>(world); }

}  // namespace

std::string tile_label(std::string_view name) {
  const std::u32string chars = engine::text::decode_utf8(name);
  if (chars.size() <= 14) return std::string(name);
  std::string head;
  for (std::size_t i = 0; i < 12; ++i) head += windows_apps::utf8_of(chars[i]);
  return fmt::format("{}…", head);
}

engine::render::Color initial_colour(char32_t initial) {
  const float hue = static_cast<float>((static_cast<std::uint32_t>(initial) * 37u) % 360u);
  const float s = 0.65f, l = 0.45f;
  const float c = (1 - std::fabs(2 * l - 1)) * s;
  const float h = hue / 60.0f;
  const float x = c * (1 - std::fabs(std::fmod(h, 2.0f) - 1));
  float r = 0, g = 0, b = 0;
  switch (static_cast<int>(h)) {
    case 0:
      r = c, g = x;
      break;
    case 1:
      r = x, g = c;
      break;
    case 2:
      g = c, b = x;
      break;
    case 3:
      g = x, b = c;
      break;
    case 4:
      r = x, b = c;
      break;
    default:
      r = c, b = x;
      break;
  }
  const float m = l - c / 2;
  return Color::rgba(r + m, g + m, b + m, 1.0f);
}

glm::vec2 page_slot(std::size_t slot) {
  const auto column = static_cast<float>(slot % 4);
  const auto row = static_cast<float>(slot / 4);
  return {(column - 1.5f) * app_launcher::kSlotPitch, app_launcher::kRowPitch * (1.0f - row)};
}

void LinuxAppLauncherPlugin::build(engine::app::App& app) {
  app.init_resource<LinuxAppLauncherState>();
  app.init_resource<LinuxAppIconCache>();
  app.add_observer(observe_toggle_launcher);
  app.add_observer(observe_open_launcher);
  app.add_observer(observe_close_launcher);
  app.add_observer(observe_next_page);
  app.add_observer(observe_prev_page);
  app.add_systems(engine::app::Update, animate_launcher_hover);
  app.add_systems(engine::app::Update, rebuild_when_catalog_arrives);
}

}  // namespace xr_stage::stage_plugins::linux_app_launcher
