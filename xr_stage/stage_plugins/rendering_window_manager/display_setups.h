#pragma once
// Layouts of several panels at once: a fixed grid, a saved AR-space display setup, and the
// basic-mode grid, with the cell rule they share.

#include <cstddef>
#include <cstdint>

#include "engine/app/app.h"
#include "engine/transform/transform.h"
#include "shared/common_kox/data/rendering_window.h"

namespace xr_stage::stage_plugins::rendering_window_manager {

/// One grid cell: where the panel goes and how much it bends.
struct GridCell {
  engine::transform::Transform transform;
  float curvature = 0.0f;
};

/// The cell of panel `index` among `count` in `columns` columns (a count below 1 counts as 1).
GridCell grid_cell_layout(std::int32_t index, std::size_t count, std::int32_t columns,
                          const common_kox::data::RenderingWindow& window, float fov, bool native,
                          bool basic, float curvature, float gap);

/// Registers the saved-setup and fixed-setup observers.
void add_display_setup_observers(engine::app::App& app);
/// Registers the basic-mode grid's relayout observer.
void add_basic_grid_observer(engine::app::App& app);

}  // namespace xr_stage::stage_plugins::rendering_window_manager
