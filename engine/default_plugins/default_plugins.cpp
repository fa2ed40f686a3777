#include "engine/default_plugins/default_plugins.h"

namespace engine::default_plugins {

MinimalPlugins::MinimalPlugins() : PluginGroup("MinimalPlugins") {
  add(time::TimePlugin{});
  add(app::ScheduleRunnerPlugin::run_loop());
}

DefaultPlugins::DefaultPlugins() : PluginGroup("DefaultPlugins") {
  add(time::TimePlugin{});
  add(transform::TransformPlugin{});
  add(InputPlugin{});
  add(WindowPlugin{});
  add(assets::AssetPlugin{});
  add(RenderPlugin{});
  add(PipelinedRenderingPlugin{});
}

}  // namespace engine::default_plugins
