#include "xr_stage/stage_plugins/rendering_window_manager.h"

#include "shared/common_kox/logging/logging.h"
#include "xr_stage/data/app_triggers.h"

namespace xr_stage::stage_plugins {
namespace {

using engine::ecs::Trigger;
using engine::ecs::World;

auto& log() {
  static auto logger =
      common_kox::logging::logger("xr_stage::stage_plugins::rendering_window_manager");
  return logger;
}

void observe_activate_display_setup(Trigger<data::ActivateRiRididDisplaySetupTrigger> t, World&) {
  log()->info("display setup {} asked for with {} screen(s) on {} monitor(s)", t->name,
              t->states.size(), t->monitors.size());
}

void observe_activate_fixed_setup(Trigger<data::ActivateFixedDisplaySetupTrigger> t, World&) {
  log()->info("fixed grid {}x{} asked for with {} monitor(s)", t->row_column.first,
              t->row_column.second, t->monitors.size());
}

void observe_activate_monitor(Trigger<data::ActivateMonitorTrigger> t, World&) {
  log()->info("{} screen(s) asked for", t->monitors.size());
}

}  // namespace

void RenderingWindowManagerPlugin::build(engine::app::App& app) {
  app.add_observer(observe_activate_display_setup);
  app.add_observer(observe_activate_fixed_setup);
  app.add_observer(observe_activate_monitor);
}

}  // namespace xr_stage::stage_plugins
