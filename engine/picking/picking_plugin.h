#pragma once
// Picking: which entities are under each pointer, and the pointer events that follow from it.
//
// Every frame in PreUpdate, after the input: the mouse pointer follows the window messages; the
// backends (MeshPickingPlugin: rays against meshes) write PointerHits for every pointer; then the
// hover state is rebuilt and the events are triggered on the entities, in this order per
// pointer: Out, Over, then for each PointerInput in turn Move (with DragStart and Drag), Press,
// Release (with Click and DragEnd) or Scroll.

#include <optional>
#include <utility>
#include <vector>

#include "engine/app/app.h"
#include "engine/picking/events.h"
#include "engine/picking/pointer.h"

namespace engine::picking {

/// How an entity takes part in picking. Without the component: hoverable and blocking.
struct Pickable {
  /// Hides what lies behind it from the pointer.
  bool should_block_lower = true;
  /// Receives pointer events.
  bool is_hoverable = true;

  /// Takes no part at all: no events, and what lies behind it is still picked.
  static constexpr Pickable ignore() { return {false, false}; }
  friend constexpr bool operator==(Pickable, Pickable) = default;
};

/// Switches picking as a whole (a resource): while off, for instance while an immediate-mode GUI
/// owns the pointer, nothing is hovered and no pointer events are sent; what was hovered gets
/// Out when it goes off.
struct PickingSettings {
  bool is_enabled = true;
};

/// Orders above a camera's own: its GuiStacked meshes, and below them the GUI windows they
/// cover (engine/render/gui_stacked.h).
inline constexpr float kStackedOrder = 0.5f;
inline constexpr float kBelowStackedOrder = 0.25f;

/// What one backend found under one pointer this frame, nearest first.
struct PointerHits {
  PointerId pointer;
  std::vector<std::pair<ecs::Entity, HitData>> picks;
  /// Hits of higher orders (cameras drawn later, on top) come first.
  float order = 0.0f;
};

/// The entities each pointer is over now, nearest first (a resource).
struct HoverMap {
  struct Entry {
    PointerId pointer;
    std::vector<std::pair<ecs::Entity, HitData>> hovered;
  };
  std::vector<Entry> pointers;

  /// None when the pointer is over nothing.
  const std::vector<std::pair<ecs::Entity, HitData>>* get(PointerId pointer) const;
  bool is_hovered(ecs::Entity e) const;
};

/// Pointers, hover and pointer events; a mouse pointer entity is spawned by the build.
class PickingPlugin : public app::Plugin {
 public:
  void build(app::App& app) override;
};

/// Rays from cameras through pointer locations, and pointers' own rays, against every visible
/// entity with a Mesh3d and a GlobalTransform. Adds PickingPlugin when it is not there yet.
class MeshPickingPlugin : public app::Plugin {
 public:
  void build(app::App& app) override;
};

/// The mesh backend's step, for apps that run it by hand: writes PointerHits for every pointer.
void mesh_picking_backend(ecs::World& world);

/// The world ray of a pointer at a window position through a camera; none when the camera does
/// not draw to that window or has no usable size.
std::optional<render::Ray3d> camera_ray(ecs::World& world, ecs::Entity camera,
                                        const Location& location);

}  // namespace engine::picking
