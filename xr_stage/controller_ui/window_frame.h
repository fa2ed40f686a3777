#pragma once
// The pieces around the settings: the launcher dock's row, the sections sidebar and the titled
// section panel. `app_menu` decides where the dock stands and keeps its drag slots.

#include <functional>
#include <optional>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/ecs/world.h"
#include "xr_stage/controller_ui/section_list.h"

namespace xr_stage::controller_ui {

/// The dock's drag slots, kept by `app_menu` between frames.
struct DockDrag {
  /// Pointer minus the dock's top-left corner when the drag began; set while dragging.
  std::optional<glm::vec2> offset;
  /// The dock's top-left corner while a drag runs.
  std::optional<glm::vec2> live;
  /// The dock set the hand cursor and puts the pointer back when the hover ends.
  bool hand_cursor = false;
  bool dragging() const { return offset.has_value(); }
};

/// What the dock's row needs for one frame.
struct DockContext {
  glm::vec2 top_left{0.0f};
  bool web_apps = false;
  DockDrag* drag = nullptr;
};

/// Draws the dock's row: handle, settings button, web-apps button (only with web apps) and
/// applications button. Call it inside the dock's area.
void show_launcher_dock(engine::ecs::World& world, const DockContext& dock);

/// The left column: "Sections", one entry per section and "🚪 Exit" at the bottom.
void show_sections_sidebar(engine::ecs::World& world, const std::vector<SectionEntry>& sections);

/// The right column: the selected section's title and a scroll area running `contents`.
void show_section_panel(engine::ecs::World& world, const std::function<void()>& contents);

}  // namespace xr_stage::controller_ui
