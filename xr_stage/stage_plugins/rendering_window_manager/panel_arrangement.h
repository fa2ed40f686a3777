#pragma once
// Arrangements that act on all open panels at once: the grid reset, the re-packing of rows after a
// size change, and the desktop sync that makes the real monitors follow their panels.

#include <cstdint>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/app/app.h"
#include "engine/ecs/entity.h"
#include "shared/common_kox/data/common_monitor_handler.h"
#include "shared/common_kox/data/rendering_window.h"

namespace xr_stage::stage_plugins::rendering_window_manager {

/// One panel to re-pack: its rotation passes through, `size` is the new size (world units).
struct PanelLayoutItem {
  engine::ecs::Entity entity;
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec2 size{0.0f};
  glm::vec3 translation{0.0f};
};

/// New translations, one per item in input order: rows packed left to right with fixed gaps.
std::vector<glm::vec3> repack_panel_rows(const std::vector<PanelLayoutItem>& items,
                                         float distance_ratio, bool native_3dof);

/// A monitor's panel position in the AR space (world x and y).
struct RiRididPosition {
  std::uint32_t id = 0;
  float x = 0.0f;
  float y = 0.0f;
};

/// The desktop positions that put `monitors` in the order of their panels; none when fewer than
/// two monitors have a panel.
common_kox::data::DisplayPositions desktop_sync_targets(
    const std::vector<common_kox::data::RenderingWindow>& monitors,
    const std::vector<RiRididPosition>& positions);

/// The grid (rows, columns) a reset uses for `n` panels.
std::pair<std::int32_t, std::int32_t> automatic_grid_shape(std::size_t n);

/// Registers the reset and desktop-sync observers.
void add_panel_arrangement_observers(engine::app::App& app);

}  // namespace xr_stage::stage_plugins::rendering_window_manager
