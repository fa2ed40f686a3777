#pragma once
// What both launcher panels share: their place 1.35 m in front of the camera, the slots bent
// onto the sphere around it, their unlit blended materials, text quads, the tile and the round
// button they are made of, and the hover growth of both.

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>
#include <vector>

#include <glm/common.hpp>
#include <glm/vec2.hpp>

#include "engine/app/frame_demand.h"
#include "engine/assets/assets.h"
#include "engine/ecs/observer.h"
#include "engine/ecs/world.h"
#include "engine/mesh/mesh.h"
#include "engine/mesh/mesh_plugin.h"
#include "engine/picking/events.h"
#include "engine/picking/picking_plugin.h"
#include "engine/render/color.h"
#include "engine/render/image.h"
#include "engine/render/material.h"
#include "engine/render/visibility.h"
#include "engine/time/time.h"
#include "engine/transform/transform.h"

namespace xr_stage::stage_plugins::app_launcher {

/// Metres from the camera to the panel, and the radius of the sphere its slots are bent onto.
inline constexpr float kPanelDistance = 1.35f;
/// Metres between neighbouring slots; rows are 0.095 × √3 / 2 apart.
inline constexpr float kSlotPitch = 0.095f;
inline constexpr float kRowPitch = 0.08227241f;
/// Radii of a tile's background disc and of its icon disc, metres.
inline constexpr float kTileRadius = 0.034f;
inline constexpr float kIconRadius = 0.03f;
/// Scale targets of a hovered and a resting tile or button.
inline constexpr float kHoverScale = 1.16f;
inline constexpr float kRestScale = 1.0f;

/// The slot at flat panel position `flat` bent onto the sphere around the camera: outer slots
/// come nearer, turned by Y(ax) · X(−ay).
engine::transform::Transform bent_slot(glm::vec2 flat);

/// The pose of a new panel: the camera's rotation, 1.35 m along its forward. The first entity
/// with a camera, the 3D-camera marker and a global transform counts, active or not; with
/// `local_until_placed`, a camera whose global transform is still at the origin is read from its
/// local transform. None without a camera.
std::optional<engine::transform::Transform> pose_in_front_of_camera(engine::ecs::World& world,
                                                                    bool local_until_placed);

/// Despawns every entity with the root marker `Root` and gives the pose of the first one met.
template <class Root>
std::optional<engine::transform::Transform> despawn_previous_roots(engine::ecs::World& world) {
  std::optional<engine::transform::Transform> first;
  std::vector<engine::ecs::Entity> roots;
  for (auto [e, root, transform] : world.query<const Root, const engine::transform::Transform>()) {
    if (!first) {
      first = engine::transform::Transform::from_translation(transform.translation);
      first->rotation = transform.rotation;
    }
    roots.push_back(e);
  }
  auto commands = world.commands();
  for (const auto e : roots) commands.entity(e).despawn();
  return first;
}

/// Despawns every entity with `Root`, whether or not it has a transform.
template <class Root>
void despawn_roots(engine::ecs::World& world) {
  std::vector<engine::ecs::Entity> roots;
  for (auto [e, root] : world.query<const Root>()) roots.push_back(e);
  auto commands = world.commands();
  for (const auto e : roots) commands.entity(e).despawn();
}

/// An unlit, alpha-blended material; `double_sided` turns face culling off.
engine::render::MeshMaterial3d<engine::render::StandardMaterial> launcher_material(
    engine::ecs::World& world, engine::render::Color colour,
    engine::assets::Handle<engine::render::Image> texture = {}, bool double_sided = false);

/// The mesh added to the mesh assets.
engine::assets::Handle<engine::mesh::Mesh> add_launcher_mesh(engine::ecs::World& world,
                                                             engine::mesh::Mesh mesh);

/// Closes a panel: every `Root` goes, and `State` (with `root` and `is_open`) says closed.
template <class Root, class State>
void close_launcher_panel(engine::ecs::World& world) {
  despawn_roots<Root>(world);
  auto& state = world.resource_mut<State>();
  state.is_open = false;
  state.root.reset();
}

/// Raises `Close` when the panel is open, else `Open`.
template <class State, class Open, class Close>
void toggle_launcher_panel(engine::ecs::World& world) {
  if (world.resource<State>().is_open) {
    world.commands().trigger(Close{});
  } else {
    world.commands().trigger(Open{});
  }
}

/// A label quad's size in metres: the image's pixels times `metres_per_pixel`, its width capped
/// at `max_width` when given.
glm::vec2 label_quad_size(glm::vec2 pixels, float metres_per_pixel,
                          std::optional<float> max_width = std::nullopt);

/// Moves every `HoverScale`'s `current` towards its `target` by min(dt × 14, 1) of the gap, dt
/// capped as an easing step is, and scales the entity by it; while one is on its way the next
/// frame comes at the next refresh.
template <class HoverScale>
void animate_hover(engine::ecs::World& world) {
  constexpr float kSettled = 1e-3f;
  const float k = std::min(
      engine::time::easing_step_secs(world.get_resource<engine::time::Time>()) * 14.0f, 1.0f);
  bool easing = false;
  for (auto [e, hover, transform] :
       world.query<const HoverScale, const engine::transform::Transform>()) {
    if (hover.current != hover.target || transform.scale != glm::vec3(hover.current)) {
      easing = true;
      break;
    }
  }
  if (!easing) return;
  bool moving = false;
  for (auto [e, hover, transform] : world.query<HoverScale, engine::transform::Transform>()) {
    if (hover.current != hover.target) {
      hover.current += (hover.target - hover.current) * k;
      if (std::fabs(hover.target - hover.current) < kSettled) hover.current = hover.target;
      moving = moving || hover.current != hover.target;
    }
    transform.scale = glm::vec3(hover.current);
  }
  if (moving) engine::app::request_next_frame(world);
}

/// The hover observers' work: the target of the entity's `HoverScale`, if it has one.
template <class HoverScale>
void set_hover_target(engine::ecs::World& world, engine::ecs::Entity e, float target) {
  if (auto* hover = world.get_mut<HoverScale>(e)) hover->target = target;
}

/// The hover observers: the pointer on a tile or button grows it, the pointer leaving shrinks it.
template <class HoverScale>
void on_hover_over(engine::ecs::Trigger<engine::picking::Pointer<engine::picking::Over>> t,
                   engine::ecs::World& world) {
  set_hover_target<HoverScale>(world, t.target(), kHoverScale);
}
template <class HoverScale>
void on_hover_out(engine::ecs::Trigger<engine::picking::Pointer<engine::picking::Out>> t,
                  engine::ecs::World& world) {
  set_hover_target<HoverScale>(world, t.target(), kRestScale);
}

/// The two discs a tile is made of: its background and the icon in front of it.
struct TileMeshes {
  engine::assets::Handle<engine::mesh::Mesh> tile_disc;
  engine::assets::Handle<engine::mesh::Mesh> icon_disc;
};
TileMeshes add_tile_meshes(engine::ecs::World& world);

/// A tile at flat slot position `slot` under `root`: `marker` and a `HoverScale` on the
/// background disc, which grows under the pointer and calls `on_click`, and the icon disc in front
/// of it. Gives back the background disc.
template <class HoverScale, class Marker, class Click>
engine::ecs::Entity spawn_launcher_tile(
    engine::ecs::World& world, engine::ecs::Entity root, const TileMeshes& meshes, glm::vec2 slot,
    Marker marker,
    const engine::render::MeshMaterial3d<engine::render::StandardMaterial>& background,
    const engine::render::MeshMaterial3d<engine::render::StandardMaterial>& icon, Click on_click) {
  auto commands = world.commands();
  const engine::ecs::Entity tile =
      commands
          .spawn(std::move(marker), HoverScale{}, engine::mesh::Mesh3d{meshes.tile_disc},
                 background, bent_slot(slot), engine::render::Visibility::Visible,
                 engine::ecs::Parent(root))
          .observe(on_hover_over<HoverScale>)
          .observe(on_hover_out<HoverScale>)
          .observe(on_click)
          .id();
  commands.spawn(engine::mesh::Mesh3d{meshes.icon_disc}, icon,
                 engine::transform::Transform::from_xyz(0, 0, 0.002f),
                 engine::render::Visibility::Inherited, engine::ecs::Parent(tile));
  return tile;
}

/// The parts of a round button: its ring, the disc inside it and the square its icon is drawn on.
struct ButtonMeshes {
  engine::assets::Handle<engine::mesh::Mesh> ring;
  engine::assets::Handle<engine::mesh::Mesh> inner;
  engine::assets::Handle<engine::mesh::Mesh> square;
  engine::render::MeshMaterial3d<engine::render::StandardMaterial> ring_material;
};
ButtonMeshes add_button_meshes(engine::ecs::World& world);

/// A round button at (x, y) under `root` with `icon` drawn in `icon_colour` on an inner disc of
/// `inner_colour`; an `enabled` one grows under the pointer and calls `on_click`.
template <class HoverScale, class Marker, class Click>
void spawn_launcher_button(engine::ecs::World& world, engine::ecs::Entity root,
                           const ButtonMeshes& look, glm::vec2 at,
                           engine::render::Color inner_colour,
                           engine::assets::Handle<engine::render::Image> icon,
                           engine::render::Color icon_colour, bool enabled, Click on_click) {
  auto commands = world.commands();
  auto button =
      commands.spawn(Marker{}, HoverScale{}, engine::mesh::Mesh3d{look.ring}, look.ring_material,
                     engine::transform::Transform::from_xyz(at.x, at.y, 0),
                     engine::render::Visibility::Visible, engine::ecs::Parent(root));
  if (enabled) {
    button.observe(on_hover_over<HoverScale>).observe(on_hover_out<HoverScale>).observe(on_click);
  }
  const engine::ecs::Entity e = button.id();
  commands.spawn(engine::mesh::Mesh3d{look.inner}, launcher_material(world, inner_colour, {}, true),
                 engine::transform::Transform::from_xyz(0, 0, 0.002f),
                 engine::render::Visibility::Inherited, engine::picking::Pickable::ignore(),
                 engine::ecs::Parent(e));
  commands.spawn(
      engine::mesh::Mesh3d{look.square}, launcher_material(world, icon_colour, icon, true),
      engine::transform::Transform::from_xyz(0, 0, 0.004f), engine::render::Visibility::Inherited,
      engine::picking::Pickable::ignore(), engine::ecs::Parent(e));
}

/// The flat box of a panel's slot and button centres, grown by `spawn_click_backing`.
struct PanelBounds {
  glm::vec2 low{0.0f};
  glm::vec2 high{0.0f};
  void include(glm::vec2 centre) {
    low = glm::min(low, centre);
    high = glm::max(high, centre);
  }
};

/// A see-through plate just behind the panel's slots, covering `bounds` with room for grown
/// tiles and their labels, so a click between tiles stays on the panel and never reaches what
/// lies behind it.
void spawn_click_backing(engine::ecs::World& world, engine::ecs::Entity root, PanelBounds bounds);

}  // namespace xr_stage::stage_plugins::app_launcher
