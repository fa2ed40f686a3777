#include "xr_stage/stage_plugins/setup/setup_screens.h"

#include <fmt/format.h>

#include "engine/window/window.h"
#include "shared/common_kox/console.h"
#include "shared/common_kox/data/ar_display_setup.h"
#include "shared/common_kox/data/common_monitor_handler.h"
#include "shared/persistent_store/persistent.h"
#include "xr_stage/data/ar_space_args.h"
#include "xr_stage/data/ui_state.h"
#include "xr_stage/stage_plugins/setup/log.h"

namespace xr_stage::stage_plugins::setup {
namespace {

using common_kox::data::CliArgs;
using common_kox::data::RiRididDisplaySetup;
using engine::ecs::Entity;
using engine::ecs::World;

std::pair<std::int32_t, std::int32_t> monitor_logical_position(const engine::window::Monitor& m) {
  common_kox::data::MonitorLookupKey key;
  key.name = m.name;
  key.physical_width = m.physical_width;
  key.physical_height = m.physical_height;
  key.physical_position = {m.physical_position.x, m.physical_position.y};
  key.refresh_rate_millihertz = m.refresh_rate_millihertz;
  key.scale_factor = m.scale_factor;
  return common_kox::data::logical_position(key);
}

void open_saved_setup(World& world, const CliArgs& cli, const std::string& name) {
  common_kox::print_line(fmt::format("Ar Space Display Setup: {}", name));
  const auto* store = world.get_resource<persistent_store::Persistent<RiRididDisplaySetup>>();
  if (!store || !store->get().setups.contains(name)) {
    log()->error("Ar Space Display Setup not found: {}", name);
    return;
  }
  const auto found = store->get().setups.find(name);
  if (cli.initial_rendering_monitors.size() < found->second.size()) {
    log()->error("Monitor count is less than transforms count");
    return;
  }
  world.commands().trigger(data::ActivateRiRididDisplaySetupTrigger{
      name, found->second, cli.initial_rendering_monitors});
  if (auto* ui = world.get_resource_mut<data::UiState>()) ui->active_display_setup = name;
  common_kox::print_line(fmt::format("Activated Ar Space Display Setup: {}", name));
}

}  // namespace

std::optional<Entity> choose_monitor(World& world, const CliArgs& cli) {
  for (auto [e, monitor] : world.query<const engine::window::Monitor>()) {
    if (!cli.monitor) {
      log()->info("No monitor specified in cli_args, using first available monitor");
      return e;
    }
    const auto& target = *cli.monitor;
    const auto [x, y] = monitor_logical_position(monitor);
    if (monitor.name && (*monitor.name == target.name || *monitor.name == target.friendly_name)) {
      log()->info("Matched target display by name");
      return e;
    }
    if (target.x == x && target.y == y) {
      log()->info("Matched target display by direct logical position");
      return e;
    }
    if (target.is_matches(x, y)) {
      log()->info("Matched target display by display position");
      return e;
    }
  }
  return std::nullopt;
}

void observe_initial_rendering_monitors_trigger(
    engine::ecs::Trigger<data::InitialRenderingMonitorsTrigger>, World& world) {
  const CliArgs no_record;
  const auto* stored = world.get_resource<CliArgs>();
  const CliArgs cli = stored ? *stored : no_record;
  const auto* args = world.get_resource<data::RiRididArgs>();

  if (cli.ar_space_display_setup) {
    open_saved_setup(world, cli, *cli.ar_space_display_setup);
  } else if (cli.fixed_row_column) {
    const auto [rows, columns] = *cli.fixed_row_column;
    common_kox::print_line(fmt::format("Fixed Row Column: ({}, {})", rows, columns));
    world.commands().trigger(
        data::ActivateFixedDisplaySetupTrigger{cli.initial_rendering_monitors, {rows, columns}});
  } else if (!cli.initial_rendering_monitors.empty()) {
    world.commands().trigger(data::ActivateMonitorTrigger{cli.initial_rendering_monitors});
  } else if (args && args->web_engine_path) {
    log()->info("Starting RiRidid with 0 rendering windows, opening WebApp drawer by default");
    world.commands().trigger(data::OpenAppLauncherTrigger{});
  } else {
    const std::uint32_t index = args ? args->monitor_index : 0;
    if (auto monitor =
            common_kox::data::CommonMonitorHandler::get_rendering_window_from_index(index)) {
      world.commands().trigger(data::ActivateMonitorTrigger{{std::move(*monitor)}});
    }
  }
}

}  // namespace xr_stage::stage_plugins::setup
