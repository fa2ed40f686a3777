#pragma once
// The members of DefaultPlugins that come from other engine modules, and the one that is still a
// placeholder (pipelined rendering: frames are drawn on the calling thread), which an app can
// already set, disable or surround.

#include "engine/app/app.h"
#include "engine/input/input_plugin.h"
#include "engine/render/render_plugin.h"
#include "engine/window/window_plugin.h"

namespace engine::default_plugins {

// Windows, input and rendering are the real modules' plugins.
using input::InputPlugin;
using render::RenderPlugin;
using window::ExitCondition;
using window::WindowPlugin;

/// Rendering of one frame while the next is simulated.
class PipelinedRenderingPlugin : public app::Plugin {
 public:
  void build(app::App&) override {}
};

}  // namespace engine::default_plugins
