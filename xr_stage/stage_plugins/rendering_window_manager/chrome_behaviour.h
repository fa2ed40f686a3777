#pragma once
// How every chrome bar behaves, whatever panel it sits on: the bar grows while hovered or while
// its panel is grabbed, lingers, shrinks, wears its resting, hover or grab look, and its buttons
// ease to their hover scale. A kind of bar says what differs as data: its components, the fields
// that hold the shared state, and how its pill is shaped.
//
// A kind K derives from ChromeKind, which names its components and the fields both kinds call
// alike, and adds static constexpr member pointers to the rest of the shared state: bar_panel,
// target, linger, rest_look, grab_look (of Bar) and button_panel, hover_target, hover_scale (of
// Button), and
//   static bool has_panel(const World&, Entity panel);
//   static void shape_bar(World&, Entity bar, Entity panel, float expansion);

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/app/frame_demand.h"
#include "engine/ecs/observer.h"
#include "engine/ecs/world.h"
#include "engine/picking/events.h"
#include "engine/render/visibility.h"
#include "engine/transform/transform.h"
#include "xr_stage/data/app_state.h"
#include "xr_stage/stage_plugins/rendering_window_manager/chrome_bar.h"

namespace xr_stage::stage_plugins::rendering_window_manager::chrome_behaviour {

/// The components of a kind of bar: the bar, a button, a title or button placed on the bar, and
/// the notch.
template <class BarComponent, class ButtonComponent, class ChildComponent, class NotchComponent>
struct ChromeKind {
  using Bar = BarComponent;
  using Button = ButtonComponent;
  using Child = ChildComponent;
  using Notch = NotchComponent;
  static constexpr auto hovered = &Bar::hovered;
  static constexpr auto expansion = &Bar::expansion;
  static constexpr auto hover_look = &Bar::hover_material;
};

inline void set_visibility(engine::ecs::World& world, engine::ecs::Entity e,
                           engine::render::Visibility v) {
  if (auto* current = world.get_mut<engine::render::Visibility>(e)) {
    *current = v;
  } else {
    world.commands().entity(e).insert(v);
  }
}

// The button a pointer event is about: the entity it began on, or the button that entity's
// icon sits on, else the button the observer is attached to.
template <class K, class Event>
engine::ecs::Entity event_button(const engine::ecs::Trigger<Event>& t,
                                 const engine::ecs::World& world) {
  const engine::ecs::Entity first = t.original_target();
  if (world.has<typename K::Button>(first)) return first;
  const auto parent = world.parent_of(first);
  if (parent && world.has<typename K::Button>(*parent)) return *parent;
  return t.target();
}

// ---- observers on the bar ----

// The pointer's arrival on a bar or its leaving: the bar is hovered or not and wears its hover or
// resting look, unless its panel is grabbed.
template <class K>
void show_bar_hovered(engine::ecs::World& world, engine::ecs::Entity e, bool hovered) {
  auto* bar = world.get_mut<typename K::Bar>(e);
  if (!bar) return;
  bar->*K::hovered = hovered;
  show_chrome_bar_hover(world, e, bar->*K::bar_panel,
                        hovered ? bar->*K::hover_look : bar->*K::rest_look);
}

template <class K>
void on_bar_over(engine::ecs::Trigger<engine::picking::Pointer<engine::picking::Over>> t,
                 engine::ecs::World& world) {
  show_bar_hovered<K>(world, t.target(), true);
}

template <class K>
void on_bar_out(engine::ecs::Trigger<engine::picking::Pointer<engine::picking::Out>> t,
                engine::ecs::World& world) {
  show_bar_hovered<K>(world, t.target(), false);
}

template <class K>
void on_bar_release(engine::ecs::Trigger<engine::picking::Pointer<engine::picking::Release>> t,
                    engine::ecs::World& world) {
  const auto* bar = world.get<typename K::Bar>(t.target());
  if (!bar) return;
  end_bar_drag(world, bar->*K::bar_panel);
}

// ---- observers on the buttons ----

// A button under the pointer grows and keeps its bar grown, as if the bar itself were hovered.
template <class K>
void on_button_over(engine::ecs::Trigger<engine::picking::Pointer<engine::picking::Over>> t,
                    engine::ecs::World& world) {
  auto* button = world.get_mut<typename K::Button>(event_button<K>(t, world));
  if (!button) return;
  button->*K::hover_target = kChromeButtonHoverScale;
  const engine::ecs::Entity panel = button->*K::button_panel;
  for (auto [e, bar] : world.query<typename K::Bar>()) {
    if (bar.*K::bar_panel != panel) continue;
    bar.*K::hovered = true;
    bar.*K::linger = kChromeLingerSeconds;
  }
}

template <class K>
void on_button_out(engine::ecs::Trigger<engine::picking::Pointer<engine::picking::Out>> t,
                   engine::ecs::World& world) {
  if (auto* button = world.get_mut<typename K::Button>(event_button<K>(t, world))) {
    button->*K::hover_target = 1.0f;
  }
}

// ---- systems ----

// Grows a bar while it is hovered or its panel grabbed, shrinks it after the linger, and scales
// and shows its title and buttons (or its notch) by how far it has grown.
template <class K>
void animate_bar_expansion(engine::ecs::World& world) {
  std::vector<std::pair<engine::ecs::Entity, float>> moved;
  for (auto [e, bar] : world.query<typename K::Bar>()) {
    const engine::ecs::Entity panel = bar.*K::bar_panel;
    if (!K::has_panel(world, panel)) continue;
    const bool held = bar.*K::hovered || chrome_panel_grabbed(world, panel);
    if (step_chrome_bar(world, bar.*K::expansion, bar.*K::target, bar.*K::linger, held)) {
      moved.push_back({e, std::clamp(bar.*K::expansion, 0.0f, 1.0f)});
    }
  }
  for (const auto& [e, expansion] : moved) {
    K::shape_bar(world, e, world.get<typename K::Bar>(e)->*K::bar_panel, expansion);
    const auto& kids = world.children_of(e);
    for (const engine::ecs::Entity child :
         std::vector<engine::ecs::Entity>(kids.begin(), kids.end())) {
      if (world.has<typename K::Child>(child)) {
        const auto* button = world.get<typename K::Button>(child);
        const float s = chrome_child_scale(expansion, button ? button->*K::hover_scale : 1.0f);
        if (auto* t = world.get_mut<engine::transform::Transform>(child)) t->scale = glm::vec3(s);
        set_visibility(world, child, chrome_child_visibility(expansion));
      }
      if (world.has<typename K::Notch>(child)) {
        set_visibility(world, child, chrome_notch_visibility(expansion));
      }
    }
  }
}

// Eases each button towards its hover scale, at the share of its size its bar shows.
template <class K>
void animate_button_hover(engine::ecs::World& world) {
  const float dt = chrome_frame_seconds(world);
  std::vector<std::pair<engine::ecs::Entity, float>> scales;
  for (auto [e, b] : world.query<typename K::Button>()) {
    if (std::fabs(b.*K::hover_target - b.*K::hover_scale) <= 0.001f) continue;
    engine::app::request_next_frame(world);
    b.*K::hover_scale = ease_chrome_button(b.*K::hover_scale, b.*K::hover_target, dt);
    scales.push_back({e, b.*K::hover_scale});
  }
  for (const auto& [e, scale] : scales) {
    const auto parent = world.parent_of(e);
    const auto* bar = parent ? world.get<typename K::Bar>(*parent) : nullptr;
    if (!bar) continue;
    const float s = chrome_child_scale(bar->*K::expansion, scale);
    if (auto* t = world.get_mut<engine::transform::Transform>(e)) t->scale = glm::vec3(s);
  }
}

// Gives the grabbed panel's bar the grab look and takes it back when the grab ends.
template <class K>
void update_bar_grab_look(engine::ecs::World& world) {
  if (!world.resource_changed<data::AppState>()) return;
  const auto* state = world.get_resource<data::AppState>();
  if (!state) return;
  using Material = engine::render::MeshMaterial3d<engine::render::StandardMaterial>;
  std::vector<
      std::pair<engine::ecs::Entity, engine::assets::Handle<engine::render::StandardMaterial>>>
      changes;
  for (auto [e, bar, material] : world.query<const typename K::Bar, const Material>()) {
    if (auto look = chrome_grab_look(state->grabbed_panel == bar.*K::bar_panel, material.handle,
                                     bar.*K::grab_look, bar.*K::rest_look)) {
      changes.push_back({e, *look});
    }
  }
  for (const auto& [e, look] : changes) set_chrome_material(world, e, look);
}

}  // namespace xr_stage::stage_plugins::rendering_window_manager::chrome_behaviour
