#pragma once
// The two start-up decisions of SetupPlugin that follow from the start record: the monitor the
// AR space runs on, and the virtual screens that open first.

#include <optional>

#include "engine/ecs/world.h"
#include "shared/common_kox/data/cli_args.h"
#include "xr_stage/data/app_triggers.h"

namespace xr_stage::stage_plugins::setup {

/// One attempt of the monitor choice over the monitor entities there are now: the first that
/// the start record's monitor names (by name, by logical position, or by the display at that
/// position), or the first of all when the record names none.
std::optional<engine::ecs::Entity> choose_monitor(engine::ecs::World& world,
                                                  const common_kox::data::CliArgs& cli);

/// Observer of InitialRenderingMonitorsTrigger: raises the trigger that opens the first screens
/// (a saved setup, a fixed grid, the listed monitors, the web-app launcher or the monitor at
/// "--monitor-index"), or none.
void observe_initial_rendering_monitors_trigger(
    engine::ecs::Trigger<data::InitialRenderingMonitorsTrigger> trigger, engine::ecs::World& world);

}  // namespace xr_stage::stage_plugins::setup
