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

using rendering_window_manager::chrome_child_scale;
using rendering_window_manager::chrome_frame_seconds;
using rendering_window_manager::chrome_panel_grabbed;
using rendering_window_manager::kChromeButtonHoverScale;
using rendering_window_manager::kChromeLingerSeconds;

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

void set_visibility(World& world, Entity e, Visibility v) {
  if (auto* current = world.get_mut<Visibility>(e)) *current = v;
}

// The share of its size a bar child has at the bar's expansion: none while collapsed. The hover
// animation scales by it too, so that it never shows a button of a collapsed bar.
float bar_child_scale(const World& world, Entity root_entity) {
  const auto* root = world.get<WebWindowRoot>(root_entity);
  const auto* bar = root ? world.get<WebChromeBar>(root->chrome_bar) : nullptr;
  return bar ? chrome_child_scale(bar->expansion) : 1.0f;
}

// ---- the bar ----

void on_chrome_bar_over(Trigger<Pointer<picking::Over>> t, World& world) {
  auto* bar = world.get_mut<WebChromeBar>(t.target());
  if (!bar) return;
  bar->hovered = true;
  rendering_window_manager::show_chrome_bar_hover(world, t.target(), bar->root,
                                                  bar->hover_material);
}

void on_chrome_bar_out(Trigger<Pointer<picking::Out>> t, World& world) {
  auto* bar = world.get_mut<WebChromeBar>(t.target());
  if (!bar) return;
  bar->hovered = false;
  rendering_window_manager::show_chrome_bar_hover(world, t.target(), bar->root, bar->idle_material);
}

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

void on_chrome_bar_release(Trigger<Pointer<picking::Release>> t, World& world) {
  const auto* bar = world.get<WebChromeBar>(t.target());
  if (!bar) return;
  rendering_window_manager::end_bar_drag(world, bar->root);
}

// ---- the buttons ----

void on_chrome_btn_over(Trigger<Pointer<picking::Over>> t, World& world) {
  auto* button = world.get_mut<WebChromeButton>(t.target());
  if (!button) return;
  button->hover_target = kChromeButtonHoverScale;
  const auto* root = world.get<WebWindowRoot>(button->root);
  if (!root) return;
  if (auto* bar = world.get_mut<WebChromeBar>(root->chrome_bar)) {
    bar->hovered = true;
    bar->linger = kChromeLingerSeconds;
  }
}

void on_chrome_btn_out(Trigger<Pointer<picking::Out>> t, World& world) {
  if (auto* button = world.get_mut<WebChromeButton>(t.target())) button->hover_target = 1.0f;
}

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
      .observe(on_chrome_bar_release)
      .observe(on_chrome_bar_over)
      .observe(on_chrome_bar_out);
}

void attach_button_observers(engine::ecs::Commands& commands, Entity button) {
  commands.entity(button)
      .observe(on_chrome_btn_over)
      .observe(on_chrome_btn_out)
      .observe(on_chrome_btn_click)
      .observe(on_chrome_btn_press);
}

void animate_chrome_button_hover(World& world) {
  const float dt = chrome_frame_seconds(world);
  std::vector<std::pair<Entity, float>> scales;
  for (auto [e, button] : world.query<WebChromeButton>()) {
    if (std::fabs(button.hover_target - button.hover_scale) > 0.001f) {
      engine::app::request_next_frame(world);
    }
    button.hover_scale =
        rendering_window_manager::ease_chrome_button(button.hover_scale, button.hover_target, dt);
    scales.push_back({e, button.hover_scale * bar_child_scale(world, button.root)});
  }
  for (const auto& [e, s] : scales) {
    if (auto* t = world.get_mut<Transform>(e)) t->scale = glm::vec3(s);
  }
}

void animate_chrome_bar_expansion(World& world) {
  std::vector<std::pair<Entity, float>> changed;
  for (auto [e, bar] : world.query<WebChromeBar>()) {
    if (!world.has<WebWindowRoot>(bar.root)) continue;
    const bool held = bar.hovered || chrome_panel_grabbed(world, bar.root);
    const bool moving = rendering_window_manager::step_chrome_bar(
        world, bar.expansion, bar.expansion_target, bar.linger, held);
    if (!moving) continue;
    changed.push_back({e, std::clamp(bar.expansion, 0.0f, 1.0f)});
  }
  for (const auto& [bar_entity, e] : changed) {
    const Entity root_entity = world.get<WebChromeBar>(bar_entity)->root;
    const WebWindowRoot root = *world.get<WebWindowRoot>(root_entity);
    shape_bar(world, bar_entity, root, e);
    for (const Entity child : world.children_of(bar_entity)) {
      if (world.has<ChromeBarChild>(child)) {
        const auto* button = world.get<WebChromeButton>(child);
        const float scale = chrome_child_scale(e, button ? button->hover_scale : 1.0f);
        set_visibility(world, child, rendering_window_manager::chrome_child_visibility(e));
        if (auto* t = world.get_mut<Transform>(child)) t->scale = glm::vec3(scale);
      }
      if (world.has<ChromeMiniNotch>(child)) {
        set_visibility(world, child, rendering_window_manager::chrome_notch_visibility(e));
      }
    }
  }
}

void update_chrome_bar_drag_state(World& world) {
  if (!world.resource_changed<data::AppState>()) return;
  const auto* state = world.get_resource<data::AppState>();
  std::vector<std::pair<Entity, StandardMaterialHandle>> looks;
  for (auto [e, bar, material] :
       world.query<const WebChromeBar, const MeshMaterial3d<StandardMaterial>>()) {
    const bool grabbed = state && state->grabbed_panel == bar.root;
    if (auto look = rendering_window_manager::chrome_grab_look(
            grabbed, material.handle, bar.active_material, bar.idle_material)) {
      looks.push_back({e, *look});
    }
  }
  for (const auto& [e, m] : looks) rendering_window_manager::set_chrome_material(world, e, m);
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
