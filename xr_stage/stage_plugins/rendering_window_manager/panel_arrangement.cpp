#include "xr_stage/stage_plugins/rendering_window_manager/panel_arrangement.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include <fmt/core.h>
#include <fmt/ranges.h>

#include "engine/transform/transform.h"
#include "shared/common_kox/console.h"
#include "shared/common_kox/data/cli_args.h"
#include "shared/common_kox/numeric.h"
#include "xr_stage/data/app_triggers.h"
#include "xr_stage/data/video_renderer_info.h"

namespace xr_stage::stage_plugins::rendering_window_manager {
namespace {

using common_kox::data::CliArgs;
using common_kox::data::RenderingWindow;
using engine::ecs::Trigger;
using engine::ecs::World;

// Groups indices into rows by the y of each row's first member.
template <class YOf>
std::vector<std::vector<std::size_t>> group_rows(std::size_t n, float tolerance, YOf y_of) {
  std::vector<std::vector<std::size_t>> rows;
  for (std::size_t i = 0; i < n; ++i) {
    auto row = std::find_if(rows.begin(), rows.end(), [&](const auto& r) {
      return std::fabs(y_of(r.front()) - y_of(i)) < tolerance;
    });
    if (row == rows.end()) {
      rows.push_back({i});
    } else {
      row->push_back(i);
    }
  }
  return rows;
}

void observe_reset_displays_trigger(Trigger<data::ResetDisplaysTrigger>, World& world) {
  common_kox::print_line("Resetting displays");
  std::vector<RenderingWindow> windows;
  for (auto [e, info] : world.query<const data::VideoRendererInfo>()) {
    windows.push_back(info.rendering_window);
  }
  auto shape = automatic_grid_shape(windows.size());
  if (const auto* cli = world.get_resource<CliArgs>(); cli && cli->fixed_row_column) {
    shape = *cli->fixed_row_column;
  }
  common_kox::print_line(
      fmt::format("Resetting displays with {} rows and {} columns", shape.first, shape.second));
  world.commands().trigger(data::ActivateFixedDisplaySetupTrigger{std::move(windows), shape});
}

void observe_sync_display_positions_trigger(Trigger<data::SyncDisplayPositionsTrigger>,
                                            World& world) {
  common_kox::print_line("Syncing display positions");
  const auto monitors = common_kox::data::CommonMonitorHandler::get_rendering_windows();
  std::vector<RiRididPosition> positions;
  for (auto [e, t, info] :
       world.query<const engine::transform::Transform, const data::VideoRendererInfo>()) {
    const auto id = info.rendering_window.id;
    if (std::none_of(monitors.begin(), monitors.end(), [&](const auto& m) { return m.id == id; })) {
      common_kox::print_line(fmt::format("Failed to find display for entity: {}", id));
      continue;
    }
    positions.push_back({id, t.translation.x, t.translation.y});
  }
  if (positions.size() < 2) {
    common_kox::print_line("Not enoughRiRidid positions to sync");
    return;
  }
  std::vector<std::string> shown;
  for (const auto& p : positions) shown.push_back(fmt::format("({}, {}, {})", p.id, p.x, p.y));
  common_kox::print_line(fmt::format("RiRidid positions: [{}]", fmt::join(shown, ", ")));
  const auto targets = desktop_sync_targets(monitors, positions);
  if (targets.empty()) {
    common_kox::print_line("No display positions to sync");
    return;
  }
  std::vector<std::string> map;
  for (const auto& [finder, xy] : targets) {
    map.push_back(fmt::format("{}: ({}, {})", finder.id, xy.first, xy.second));
  }
  common_kox::print_line(fmt::format("Setting display positions: {{{}}}", fmt::join(map, ", ")));
  const bool ok = common_kox::data::apply_display_positions(targets);
  common_kox::print_line(fmt::format("Display positions set result: {}", ok ? "true" : "false"));
  for (const auto& m : common_kox::data::CommonMonitorHandler::get_rendering_windows()) {
    common_kox::print_line(fmt::format("Display position: {} -> {}, {}", m.id, m.x, m.y));
  }
}

}  // namespace

std::pair<std::int32_t, std::int32_t> automatic_grid_shape(std::size_t n) {
  static constexpr std::pair<std::int32_t, std::int32_t> kSmall[9] = {
      {1, 1}, {1, 2}, {1, 3}, {2, 2}, {2, 3}, {2, 3}, {3, 3}, {3, 3}, {3, 3}};
  const float count = static_cast<float>(n);
  const float rows_f = std::ceil(std::sqrt(count));
  const std::int32_t rows = common_kox::saturating_cast<std::int32_t>(rows_f);
  const std::int32_t columns = common_kox::saturating_cast<std::int32_t>(std::ceil(count / rows_f));
  const std::int64_t p = std::int64_t{rows} * columns;
  if (p >= 1 && p <= 9) return kSmall[p - 1];
  return {rows, columns};
}

std::vector<glm::vec3> repack_panel_rows(const std::vector<PanelLayoutItem>& items,
                                         float distance_ratio, bool native_3dof) {
  const float vertical_gap = native_3dof ? 0.01f : 0.05f;
  const float horizontal_gap = native_3dof ? 0.02f : 0.1f;
  std::vector<glm::vec3> out;
  for (const auto& item : items) out.push_back(item.translation);
  auto rows =
      group_rows(items.size(), 0.15f, [&](std::size_t i) { return items[i].translation.y; });
  std::stable_sort(rows.begin(), rows.end(), [&](const auto& a, const auto& b) {
    return items[a.front()].translation.y > items[b.front()].translation.y;
  });
  const auto tallest = [&](const std::vector<std::size_t>& row) {
    float h = 0.0f;
    for (auto i : row) h = std::max(h, items[i].size.y);
    return h;
  };
  const float z_ratio = native_3dof ? 1.0f : distance_ratio;
  for (std::size_t g = 0; g < rows.size(); ++g) {
    auto& row = rows[g];
    std::stable_sort(row.begin(), row.end(), [&](auto a, auto b) {
      return items[a].translation.x < items[b].translation.x;
    });
    float y = out[row.front()].y;
    if (g > 0) {
      const auto& above = rows[g - 1];
      y = out[above.front()].y - 0.5f * tallest(above) - vertical_gap - 0.5f * tallest(row);
    }
    for (std::size_t k = 0; k < row.size(); ++k) {
      const auto i = row[k];
      out[i].y = y;
      out[i].z = native_3dof ? items[i].translation.z : z_ratio * items[i].translation.z;
      if (k > 0) {
        const auto prev = row[k - 1];
        out[i].x =
            out[prev].x + 0.5f * items[prev].size.x + horizontal_gap + 0.5f * items[i].size.x;
      }
    }
  }
  return out;
}

common_kox::data::DisplayPositions desktop_sync_targets(
    const std::vector<RenderingWindow>& monitors, const std::vector<RiRididPosition>& positions) {
  common_kox::data::DisplayPositions targets;
  if (positions.size() < 2) return targets;
  const auto monitor_of = [&](std::uint32_t id) -> const RenderingWindow* {
    for (const auto& m : monitors)
      if (m.id == id) return &m;
    return nullptr;
  };
  auto rows = group_rows(positions.size(), 0.1f, [&](std::size_t i) { return positions[i].y; });
  for (auto& row : rows) {
    std::stable_sort(row.begin(), row.end(),
                     [&](auto a, auto b) { return positions[a].x < positions[b].x; });
  }
  std::stable_sort(rows.begin(), rows.end(), [&](const auto& a, const auto& b) {
    return positions[a.front()].y > positions[b.front()].y;
  });

  std::int64_t start_x = 0;
  for (const auto& m : monitors) {
    const bool placed = std::any_of(positions.begin(), positions.end(),
                                    [&](const auto& p) { return p.id == m.id; });
    if (placed) continue;
    targets[m.to_display_finder()] = {m.x, m.y};
    start_x = std::max<std::int64_t>(start_x, std::int64_t{m.x} + m.width);
  }

  // Each row uses its own widths, and each row sits on the one below it by its own tallest
  // monitor, so monitors of different sizes neither overlap nor leave gaps.
  std::int64_t row_y = 0;
  for (std::size_t k = rows.size(); k-- > 0;) {
    std::int64_t tallest = 0;
    for (auto i : rows[k]) {
      if (const auto* m = monitor_of(positions[i].id))
        tallest = std::max<std::int64_t>(tallest, m->height);
    }
    if (k + 1 < rows.size()) row_y -= tallest;
    std::int64_t x = start_x;
    for (auto i : rows[k]) {
      const auto* m = monitor_of(positions[i].id);
      if (!m) continue;
      const auto clamp32 = [](std::int64_t v) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
      };
      targets[m->to_display_finder()] = {clamp32(x), clamp32(row_y)};
      common_kox::print_line(
          fmt::format("Syncing display {} from RiRidid ({}, {}) to display position ({}, {})",
                      m->id, positions[i].x, positions[i].y, x, row_y));
      x += m->width;
    }
  }
  return targets;
}

void add_panel_arrangement_observers(engine::app::App& app) {
  app.add_observer(observe_reset_displays_trigger);
  app.add_observer(observe_sync_display_positions_trigger);
}

}  // namespace xr_stage::stage_plugins::rendering_window_manager
