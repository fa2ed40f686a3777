#pragma once
// WebWindowManagerPlugin: web-app panels in the browser engine. The panels arrive with the browser engine.

#include "engine/app/app.h"

namespace xr_stage::stage_plugins {

class WebWindowManagerPlugin : public engine::app::Plugin {
 public:
  void build(engine::app::App&) override {}
};

}  // namespace xr_stage::stage_plugins
