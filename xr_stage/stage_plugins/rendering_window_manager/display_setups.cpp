#include "xr_stage/stage_plugins/rendering_window_manager/display_setups.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <vector>

#include <fmt/core.h>

#include "engine/assets/assets.h"
#include "engine/render/camera.h"
#include "shared/common_kox/console.h"
#include "shared/common_kox/data/cli_args.h"
#include "shared/common_kox/numeric.h"
#include "shared/persistent_store/persistent.h"
#include "xr_stage/data/app_settings.h"
#include "xr_stage/data/app_triggers.h"
#include "xr_stage/data/ar_space_args.h"
#include "xr_stage/data/basic_mode_curvature.h"
#include "xr_stage/data/basic_mode_gap.h"
#include "xr_stage/data/video_renderer_info.h"
#include "xr_stage/stage_plugins/rendering_window_manager/camera_fov.h"
#include "xr_stage/stage_plugins/rendering_window_manager/log.h"
#include "xr_stage/stage_plugins/rendering_window_manager/panel_arrangement.h"
#include "xr_stage/stage_plugins/rendering_window_manager/panel_geometry.h"
#include "xr_stage/stage_plugins/rendering_window_manager/rendering_window_manager.h"

namespace xr_stage::stage_plugins::rendering_window_manager {
namespace {

using common_kox::data::RenderingWindow;
using engine::ecs::Entity;
using engine::ecs::Trigger;
using engine::ecs::World;
using engine::transform::Transform;

constexpr float kPi = 3.1415927f;
constexpr float kFlipW = -4.371139e-8f;

// Q0 × R(θ): the panel's half turn about x after a turn by θ about y.
glm::quat flip_after_turn(float theta) {
  return glm::quat(kFlipW * std::cos(theta / 2), std::cos(theta / 2), kFlipW * std::sin(theta / 2),
                   std::sin(theta / 2));
}

bool auto_sync_monitors(const World& world) {
  const auto* s = world.get_resource<persistent_store::Persistent<data::AppSettings>>();
  return s && s->is_loaded() && s->get().auto_sync_monitors;
}
bool native(const World& world) {
  const auto* cli = world.get_resource<common_kox::data::CliArgs>();
  return cli && cli->use_native_3dof;
}
bool basic_mode(const World& world) {
  const auto* args = world.get_resource<data::RiRididArgs>();
  return args && args->basic_mode;
}
float basic_curvature(const World& world) {
  const auto* c = world.get_resource<data::BasicModeCurvature>();
  return c ? c->value : 0.0f;
}
float basic_gap(const World& world) {
  const auto* g = world.get_resource<data::BasicModeGap>();
  return g ? g->value : 0.1f;
}

bool usable(const RenderingWindow& w) { return w.width > 0 && w.height > 0; }

// After a layout of several panels: the desktop sync, then a fit or a zoom-out.
void follow_up(World& world) {
  if (auto_sync_monitors(world)) world.commands().trigger(data::SyncDisplayPositionsTrigger{});
  if (native(world)) {
    world.resource_mut<NativeViewportFitTracker>().last_window_size.reset();
  } else {
    world.commands().trigger(data::ZoomOutCameraTrigger{});
  }
}

void observe_activate_fixed_display_setup_trigger(Trigger<data::ActivateFixedDisplaySetupTrigger> t,
                                                  World& world) {
  common_kox::print_line(fmt::format("Activating Fixed Display Setup: ({}, {})",
                                     t->row_column.first, t->row_column.second));
  std::string listed;
  for (const auto& w : t->monitors) listed += (listed.empty() ? "" : ", ") + w.encode_to_json();
  common_kox::print_line(fmt::format("Initial Rendering Monitors: [{}]", listed));
  const float fov = stored_camera_fov(world);
  const bool is_native = native(world);
  const bool basic = basic_mode(world);

  std::vector<RenderingWindow> windows = t->monitors;
  std::map<std::uint32_t, Entity> open;
  for (auto [e, info] : world.query<const data::VideoRendererInfo>()) {
    const auto id = info.rendering_window.id;
    open.emplace(id, e);
    const bool listed_here = std::any_of(t->monitors.begin(), t->monitors.end(),
                                         [&](const auto& w) { return w.id == id; });
    if (!listed_here) {
      common_kox::print_line(fmt::format("Adding existing monitor {} to grid arrangement", id));
      windows.push_back(info.rendering_window);
    }
  }
  std::erase_if(windows, [](const auto& w) { return !usable(w); });
  const std::size_t n = windows.size();
  std::int32_t columns = std::min<std::int64_t>(t->row_column.second, static_cast<std::int64_t>(n));
  if (columns < 1 && n > 0) {
    columns = automatic_grid_shape(n).second;
    log()->warn("column count {} below 1; using {} columns", t->row_column.second, columns);
  }
  common_kox::print_line(fmt::format("Arranging {} monitors in grid", n));
  for (std::size_t i = 0; i < n; ++i) {
    const auto& window = windows[i];
    const auto cell = grid_cell_layout(static_cast<std::int32_t>(i), n, columns, window, fov,
                                       is_native, basic, basic_curvature(world), basic_gap(world));
    const auto [w, h] = panel_world_size(window, fov);
    const data::NativeViewportBaseline baseline{{w, h}, cell.transform.translation};
    if (auto it = open.find(window.id); it != open.end()) {
      common_kox::print_line(
          fmt::format("Rearranging existing monitor {} to grid position", window.id));
      auto panel = world.commands().entity(it->second);
      if (is_native) {
        panel.insert(cell.transform, baseline);
      } else {
        panel.insert(cell.transform).remove<data::NativeViewportBaseline>();
      }
      if (basic) {
        auto* info = world.get_mut<data::VideoRendererInfo>(it->second);
        if (info &&
            std::fabs(info->curvature - cell.curvature) > std::numeric_limits<float>::epsilon()) {
          info->curvature = cell.curvature;
          rebuild_panel_mesh(world, *info);
        }
      }
      continue;
    }
    common_kox::print_line(fmt::format("Creating new monitor {} at grid position", window.id));
    const Entity e = spawn_rendering_window(
        world, cell.transform, start_window_capture(world, window, fov, true, cell.curvature));
    if (is_native) world.commands().entity(e).insert(baseline);
  }
  common_kox::print_line(fmt::format("Grid setup completed with {} monitors", n));
  follow_up(world);
}

void observe_activate_ar_space_display_setup_trigger(
    Trigger<data::ActivateRiRididDisplaySetupTrigger> t, World& world) {
  const float fov = stored_camera_fov(world);
  std::vector<RenderingWindow> available = t->monitors;
  for (const auto& state : t->states) {
    if (available.empty()) {
      log()->warn("display setup {} has more entries than windows; stopping", t->name);
      break;
    }
    auto pick = std::find_if(available.begin(), available.end(), [&](const auto& w) {
      return w.width == state.rendering_window.width && w.height == state.rendering_window.height;
    });
    if (pick == available.end()) pick = std::prev(available.end());
    const RenderingWindow window = *pick;
    available.erase(pick);
    if (!usable(window)) continue;
    Transform transform;
    transform.translation = state.transform.translation;
    transform.rotation = state.transform.rotation;
    transform.scale = state.transform.scale;
    auto capture =
        start_window_capture(world, window, fov, true, state.curvature, state.corner_radius);
    spawn_rendering_window(world, transform, std::move(capture));
  }
  follow_up(world);
}

void observe_relayout_basic_mode_grid_trigger(Trigger<data::RelayoutBasicModeGridTrigger>,
                                              World& world) {
  if (!basic_mode(world)) return;
  const float fov = stored_camera_fov(world);
  std::vector<Entity> panels;
  for (auto [e, info] :
       world.query<const data::VideoRendererInfo, engine::ecs::Without<engine::render::Camera>>()) {
    panels.push_back(e);
  }
  const std::size_t n = panels.size();
  if (n == 0) return;
  std::int32_t columns = 0;
  const auto* cli = world.get_resource<common_kox::data::CliArgs>();
  if (cli && cli->fixed_row_column) {
    columns = cli->fixed_row_column->second;
  } else {
    static constexpr std::int32_t kColumns[9] = {1, 2, 3, 2, 3, 3, 3, 3, 3};
    const float a = std::ceil(std::sqrt(static_cast<float>(n)));
    const float b = std::ceil(static_cast<float>(n) / a);
    const auto p = static_cast<std::int64_t>(a) * static_cast<std::int64_t>(b);
    columns = p >= 1 && p <= 9 ? kColumns[p - 1] : static_cast<std::int32_t>(b);
  }
  columns = std::min<std::int64_t>(columns, static_cast<std::int64_t>(n));
  if (columns < 1) {
    columns = automatic_grid_shape(n).second;
    log()->warn("column count below 1; using {} columns", columns);
  }
  bool baseline_changed = false;
  for (std::size_t i = 0; i < n; ++i) {
    auto* info = world.get_mut<data::VideoRendererInfo>(panels[i]);
    const auto cell =
        grid_cell_layout(static_cast<std::int32_t>(i), n, columns, info->rendering_window, fov,
                         native(world), true, basic_curvature(world), basic_gap(world));
    info->curvature = cell.curvature;
    auto* transform = world.get_mut<Transform>(panels[i]);
    if (auto* baseline = world.get_mut<data::NativeViewportBaseline>(panels[i])) {
      if (transform) transform->rotation = cell.transform.rotation;
      baseline->translation = cell.transform.translation;
      const auto [w, h] = panel_world_size(info->rendering_window, fov);
      baseline->size = {w, h};
      baseline_changed = true;
    } else {
      if (transform) *transform = cell.transform;
      rebuild_panel_mesh(world, *info);
    }
  }
  if (baseline_changed) world.resource_mut<NativeViewportFitTracker>().last_window_size.reset();
}

}  // namespace

GridCell grid_cell_layout(std::int32_t index, std::size_t count, std::int32_t columns,
                          const RenderingWindow& window, float fov, bool native, bool basic,
                          float curvature, float gap) {
  // Callers guard the column count; a stray one below 1 still must not divide by zero.
  columns = std::max(columns, 1);
  const std::int32_t row = index / columns;
  const std::int32_t column = index % columns;
  const auto [w, h] = panel_world_size(window, fov);
  float gx = 0.1f;
  float gy = 0.05f;
  if (basic) {
    gx = gy = gap;
  } else if (native) {
    gx = 0.02f;
    gy = 0.01f;
  }
  const float rows_f = std::ceil(static_cast<float>(count) / static_cast<float>(columns));
  const auto rows = common_kox::saturating_cast<std::int32_t>(rows_f);
  const float m =
      static_cast<float>(std::min<std::int64_t>(columns, static_cast<std::int64_t>(count)));
  const float p = w + gx;
  GridCell cell;
  cell.transform.rotation = panel_flip_rotation();
  float x = 0.0f;
  float z = 0.0f;
  const float col = static_cast<float>(column);
  if (basic) {
    x = (col - (m - 1) * 0.5f) * p;
    const float k = common_kox::unit_clamp(curvature);
    const float a = kPi * k;
    if (m >= 2 && a > std::numeric_limits<float>::epsilon()) {
      const float total = p * m;
      const float rho = total / a;
      const float theta = x / total * a;
      x = rho * std::sin(theta);
      z = rho * (1 - std::cos(theta));
      cell.transform.rotation = flip_after_turn(theta);
      cell.curvature = std::clamp(w / rho / kPi, 0.0f, 1.0f);
    } else if (m < 2) {
      cell.curvature = k;
    }
  } else {
    x = col * p;
    if (!(native || (m <= 2 && rows < 3))) {
      const float c = 0.5f * (m - 1);
      const float l = c > 0 ? std::fabs(col - c) / c : 0.0f;
      float phi = 0.0f;
      if (!(m <= 2 || col == c)) phi = (col < c ? -1.0f : 1.0f) * l * 1.0471976f;
      z = c > 0 ? -2.5f * (1 - l) : -2.5f;
      if (phi != 0.0f) {
        z += 0.1f * (1 - std::cos(phi));
        const float shift = w * 0.5f * (1 - std::cos(phi));
        x += phi > 0 ? -shift : shift;
      }
      cell.transform.rotation = flip_after_turn(phi);
    }
  }
  cell.transform.translation = {x, -static_cast<float>(row) * (h + gy), z};
  cell.transform.scale = glm::vec3(1.0f);
  return cell;
}

void add_display_setup_observers(engine::app::App& app) {
  app.add_observer(observe_activate_ar_space_display_setup_trigger);
  app.add_observer(observe_activate_fixed_display_setup_trigger);
}

void add_basic_grid_observer(engine::app::App& app) {
  app.add_observer(observe_relayout_basic_mode_grid_trigger);
}

}  // namespace xr_stage::stage_plugins::rendering_window_manager
