// The chrome bar of web-app windows: its expansion and looks, the buttons and their actions, the
// curvature cycle, grabbing a window by its bar, and closing a window.

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "engine/app/frame_demand.h"
#include "engine/assets/assets.h"
#include "engine/ecs/observer.h"
#include "engine/mesh/mesh.h"
#include "engine/picking/events.h"
#include "engine/render/material.h"
#include "engine/render/visibility.h"
#include "engine/time/time.h"
#include "engine/transform/transform.h"
#include "xr_stage/data/app_state.h"
#include "xr_stage/data/app_triggers.h"
#include "xr_stage/stage_plugins/browser_panel/browser_panel.h"
#include "xr_stage/stage_plugins/rendering_window_manager/chrome_behaviour.h"
#include "xr_stage/stage_plugins/web_window_manager/log.h"
#include "xr_stage/stage_plugins/web_window_manager/web_panel_mesh.h"
#include "xr_stage/stage_plugins/web_window_manager/web_window_parts.h"

namespace xr_stage::stage_plugins::web_window_manager {
namespace {

using engine::assets::Assets;
using engine::ecs::Entity;
using engine::ecs::Trigger;
using engine::ecs::World;
using engine::mesh::Mesh;
using engine::picking::Pointer;
using engine::render::MeshMaterial3d;
using engine::render::StandardMaterial;
using engine::render::Visibility;
using engine::transform::Transform;
namespace picking = engine::picking;

void replace_mesh(World& world, const engine::assets::Handle<Mesh>& handle, Mesh mesh) {
  auto* meshes = world.get_resource_mut<Assets<Mesh>>();
  if (!meshes) return;
  if (Mesh* target = meshes->get_mut(handle)) *target = std::move(mesh);
}

// Rebuilds the bar's pill for expansion `e` and sets its height above the surface (a web
// window's y points up, a panel's down).
void shape_bar(World& world, Entity bar, const WebWindowRoot& root, float e) {
  const auto m = rendering_window_manager::chrome_bar_metrics({root.width, root.height}, e,
                                                              chrome_unit(root.width));
  if (const auto* mesh = world.get<engine::mesh::Mesh3d>(bar)) {
    replace_mesh(world, mesh->handle, curved_pill_mesh(m.width, m.height, root.curvature));
  }
  if (auto* t = world.get_mut<Transform>(bar)) t->translation.y = -m.y;
}

// What a web window's bar keeps the shared chrome state in.
struct WebChrome
    : rendering_window_manager::chrome_behaviour::ChromeKind<WebChromeBar, WebChromeButton,
                                                             ChromeBarChild, ChromeMiniNotch> {
  static constexpr auto bar_panel = &Bar::root;
  static constexpr auto target = &Bar::expansion_target;
  static constexpr auto linger = &Bar::linger;
  static constexpr auto rest_look = &Bar::idle_material;
  static constexpr auto grab_look = &Bar::active_material;
  static constexpr auto button_panel = &Button::root;
  static constexpr auto hover_target = &Button::hover_target;
  static constexpr auto hover_scale = &Button::hover_scale;

  static bool has_panel(const World& world, Entity root) { return world.has<WebWindowRoot>(root); }
  static void shape_bar(World& world, Entity bar, Entity root_entity, float expansion) {
    const WebWindowRoot root = *world.get<WebWindowRoot>(root_entity);
    web_window_manager::shape_bar(world, bar, root, expansion);
  }
};

// ---- the bar ----

void on_chrome_bar_press(Trigger<Pointer<picking::Press>> t, World& world) {
  const auto* bar = world.get<WebChromeBar>(t.target());
  if (!bar) return;
  const Entity root = bar->root;
  clear_focused_webview(world);
  auto* state = world.get_resource_mut<data::AppState>();
  if (!state || state->pointer_mode != 1) return;
  log()->info("Grabbed 3D web window {} via top chrome bar", root);
  state->grabbed_panel = root;
  t.propagate(false);
  if (t->event.button != picking::PointerButton::Primary) return;
  if (auto* drag = world.get_resource_mut<data::WindowHandleDragState>()) {
    rendering_window_manager::start_bar_drag(world, t.event(), t.target(), root, *drag);
  }
}

// ---- the buttons ----

void on_chrome_btn_press(Trigger<Pointer<picking::Press>> t, World& world) {
  clear_focused_webview(world);
  t.propagate(false);
}

void cycle_curvature(World& world, Entity root_entity) {
  auto* root = world.get_mut<WebWindowRoot>(root_entity);
  if (!root) return;
  root->curvature = next_web_curvature(root->curvature);
  rebuild_web_window_meshes(world, *root);
  log()->info("Cycled web window curvature to {:.2}", root->curvature);
}

void on_chrome_btn_click(Trigger<Pointer<picking::Click>> t, World& world) {
  t.propagate(false);
  const auto* button = world.get<WebChromeButton>(t.target());
  if (!button) return;
  const WebChromeButton b = *button;
  auto commands = world.commands();
  switch (b.kind) {
    case ChromeButtonKind::Back:
      log()->info("Webview RequestGoBack");
      commands.write_message(browser_panel::RequestGoBack{b.surface});
      break;
    case ChromeButtonKind::Forward:
      log()->info("Webview RequestGoForward");
      commands.write_message(browser_panel::RequestGoForward{b.surface});
      break;
    case ChromeButtonKind::Reload:
      log()->info("Webview RequestReload");
      commands.write_message(browser_panel::RequestReload{b.surface});
      break;
    case ChromeButtonKind::Close:
      log()->info("Webview Close");
      commands.trigger(data::CloseWebAppTrigger{b.root});
      break;
    case ChromeButtonKind::Curvature:
      cycle_curvature(world, b.root);
      break;
  }
}

// A window root that is not a web window (a stray trigger) is left alone.
void observe_close_web_app(Trigger<data::CloseWebAppTrigger> t, World& world) {
  const Entity root = t->entity;
  if (!world.has<WebWindowRoot>(root)) return;
  if (auto* state = world.get_resource_mut<data::AppState>();
      state && state->grabbed_panel == root) {
    state->grabbed_panel.reset();
  }
  if (const auto* focus = world.get_resource<data::FocusedWebview>(); focus && focus->panel) {
    const auto parent = world.parent_of(*focus->panel);
    if (*focus->panel == root || parent == root) clear_focused_webview(world);
  }
  world.commands().entity(root).despawn();
}

}  // namespace

float next_web_curvature(float curvature) {
  if (curvature < 0.05f) return 0.15f;
  if (curvature < 0.22f) return 0.30f;
  if (curvature < 0.42f) return 0.50f;
  return 0.0f;
}

void rebuild_web_window_meshes(World& world, const WebWindowRoot& root) {
  const float n = chrome_unit(root.width);
  const float c = root.curvature;
  replace_mesh(world, root.surface_mesh, curved_panel_mesh(root.width, root.height, c));
  replace_mesh(world, root.bar_mesh, curved_pill_mesh(root.width, 0.072f * n, c));
  replace_mesh(world, root.border_mesh,
               curved_panel_mesh(root.width + 0.006f * n, root.height + 0.006f * n, c));
}

void attach_bar_observers(engine::ecs::Commands& commands, Entity bar) {
  commands.entity(bar)
      .observe(on_chrome_bar_press)
      .observe(rendering_window_manager::chrome_behaviour::on_bar_release<WebChrome>)
      .observe(rendering_window_manager::chrome_behaviour::on_bar_over<WebChrome>)
      .observe(rendering_window_manager::chrome_behaviour::on_bar_out<WebChrome>);
}

void attach_button_observers(engine::ecs::Commands& commands, Entity button) {
  commands.entity(button)
      .observe(rendering_window_manager::chrome_behaviour::on_button_over<WebChrome>)
      .observe(rendering_window_manager::chrome_behaviour::on_button_out<WebChrome>)
      .observe(on_chrome_btn_click)
      .observe(on_chrome_btn_press);
}

void animate_chrome_button_hover(World& world) {
  rendering_window_manager::chrome_behaviour::animate_button_hover<WebChrome>(world);
}

void animate_chrome_bar_expansion(World& world) {
  rendering_window_manager::chrome_behaviour::animate_bar_expansion<WebChrome>(world);
}

void update_chrome_bar_drag_state(World& world) {
  rendering_window_manager::chrome_behaviour::update_bar_grab_look<WebChrome>(world);
}

void update_chrome_bar_curvature(World& world) {
  std::vector<std::pair<Entity, WebWindowRoot>> roots;
  for (auto [e, root] : world.query<const WebWindowRoot, engine::ecs::Changed<WebWindowRoot>>()) {
    roots.push_back({e, root});
  }
  for (const auto& [root_entity, root] : roots) {
    std::vector<std::pair<Entity, float>> bars;
    for (auto [e, bar] : world.query<const WebChromeBar>()) {
      if (bar.root == root_entity) bars.push_back({e, bar.expansion});
    }
    for (const auto& [bar, expansion] : bars) shape_bar(world, bar, root, expansion);
    for (auto [e, child, transform] : world.query<ChromeBarChild, Transform>()) {
      if (child.root != root_entity) continue;
      const glm::vec3 rest =
          chrome_rest_position(child.anchor, child.offset, root.width, child.rest_position.z);
      child.rest_position.x = rest.x;
      const Transform placed =
          chrome_child_transform(child.rest_position, root.width, root.curvature);
      transform.translation = placed.translation;
      transform.rotation = placed.rotation;
    }
  }
}

void add_close_observer(engine::app::App& app) { app.add_observer(observe_close_web_app); }

}  // namespace xr_stage::stage_plugins::web_window_manager
