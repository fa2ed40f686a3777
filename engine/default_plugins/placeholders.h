#pragma once
// Members of DefaultPlugins whose work arrives with the render module. They exist now so that an
// app can already set them, disable them or insert plugins around them; their builds do nothing
// yet.

#include "engine/app/app.h"
#include "engine/input/input_plugin.h"
#include "engine/window/window_plugin.h"

namespace engine::default_plugins {

// Windows and input are the real modules' plugins.
using input::InputPlugin;
using window::ExitCondition;
using window::WindowPlugin;

/// The GPU renderer.
class RenderPlugin : public app::Plugin {
 public:
  void build(app::App&) override {}
};

/// Rendering of one frame while the next is simulated.
class PipelinedRenderingPlugin : public app::Plugin {
 public:
  void build(app::App&) override {}
};

}  // namespace engine::default_plugins
