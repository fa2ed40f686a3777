#pragma once
// AppLauncherPlugin: the web-app launcher panel, opened in front of the active 3D camera. The
// panel is not drawn yet; the observer already checks for the camera.

#include "engine/app/app.h"

namespace xr_stage::stage_plugins::app_launcher {

class AppLauncherPlugin : public engine::app::Plugin {
 public:
  void build(engine::app::App& app) override;
};

}  // namespace xr_stage::stage_plugins::app_launcher
