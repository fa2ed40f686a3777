#pragma once
// The panel plugin on a headless app, as the panel tests start it: the panel assets, the app
// state, the basic-mode records and the command line in place before the plugin is added.

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "engine/app/app.h"
#include "engine/assets/assets.h"
#include "engine/mesh/mesh.h"
#include "engine/render/image.h"
#include "engine/render/material.h"
#include "shared/common_kox/data/cli_args.h"
#include "shared/test_support/captured_stdout.h"
#include "xr_stage/data/app_state.h"
#include "xr_stage/data/basic_mode_curvature.h"
#include "xr_stage/data/basic_mode_gap.h"
#include "xr_stage/stage_plugins/rendering_window_manager/rendering_window_manager.h"

namespace xr_stage::testing {

struct PanelTestApp {
  /// A new app with the panel plugin built for `cli`; `extra` puts a test's own resources and
  /// plugins in place first.
  static std::unique_ptr<engine::app::App> make(
      const common_kox::data::CliArgs& cli,
      const std::function<void(engine::app::App&)>& extra = {}) {
    auto app = std::make_unique<engine::app::App>();
    engine::assets::init_asset<engine::mesh::Mesh>(*app);
    engine::assets::init_asset<engine::render::Image>(*app);
    engine::assets::init_asset<engine::render::StandardMaterial>(*app);
    auto& world = app->world();
    world.insert_resource(data::AppState{});
    world.insert_resource(data::BasicModeGap{});
    world.insert_resource(data::BasicModeCurvature{});
    if (extra) extra(*app);
    world.insert_resource(cli);
    app->add_plugins(stage_plugins::rendering_window_manager::RenderingWindowManagerPlugin{cli});
    return app;
  }

  /// Raises `trigger` and gives back the console lines its observers printed.
  template <class T>
  static std::string raise(engine::ecs::World& world, T trigger) {
    test_support::capture_stdout();
    world.trigger(std::move(trigger));
    return test_support::captured_stdout();
  }
};

}  // namespace xr_stage::testing
