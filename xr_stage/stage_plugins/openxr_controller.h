#pragma once
// OpenXrControllerPlugin: XR controller actions and laser pointers, the OS cursor shared between
// mouse and controllers, and window control handles, in place of the settings window when the
// glasses are an OpenXR runtime.

#include "engine/app/app.h"

namespace xr_stage::stage_plugins {

class OpenXrControllerPlugin : public engine::app::Plugin {
 public:
  void build(engine::app::App& app) override;
};

}  // namespace xr_stage::stage_plugins
