#pragma once
// OpenXrControllerPlugin: XR controller pointers and handles, in place of the settings window when
// the glasses are an OpenXR runtime. Not wired yet.

#include "engine/app/app.h"

namespace xr_stage::stage_plugins {

class OpenXrControllerPlugin : public engine::app::Plugin {
 public:
  void build(engine::app::App&) override {}
};

}  // namespace xr_stage::stage_plugins
