#pragma once
// RenderingWindowManagerPlugin: the virtual screens. It owns the observers of the triggers that
// open screens; opening them is not wired yet, so each request is logged and nothing opens.

#include "engine/app/app.h"
#include "shared/common_kox/data/cli_args.h"

namespace xr_stage::stage_plugins {

class RenderingWindowManagerPlugin : public engine::app::Plugin {
 public:
  explicit RenderingWindowManagerPlugin(common_kox::data::CliArgs args)
      : cli_args(std::move(args)) {}
  void build(engine::app::App& app) override;

  /// The start record as the AR space filled it in (the device included).
  common_kox::data::CliArgs cli_args;
};

}  // namespace xr_stage::stage_plugins
