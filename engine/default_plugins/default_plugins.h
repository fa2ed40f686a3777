#pragma once
// The engine's plugin groups. MinimalPlugins: time and a frame loop, for headless apps.
// DefaultPlugins: everything an app with windows needs, in this order: TimePlugin,
// TransformPlugin, InputPlugin, WindowPlugin, AssetPlugin, RenderPlugin, PipelinedRenderingPlugin.

#include "engine/app/plugin.h"
#include "engine/app/runner.h"
#include "engine/assets/asset_plugin.h"
#include "engine/default_plugins/placeholders.h"
#include "engine/time/time.h"
#include "engine/transform/transform.h"

namespace engine::default_plugins {

/// TimePlugin and ScheduleRunnerPlugin (a loop without pacing).
struct MinimalPlugins : app::PluginGroup {
  MinimalPlugins();
};

/// The full engine; members can be set, disabled or have plugins added around them.
struct DefaultPlugins : app::PluginGroup {
  DefaultPlugins();
};

}  // namespace engine::default_plugins
