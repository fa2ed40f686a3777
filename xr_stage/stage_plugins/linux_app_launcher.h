#pragma once
// LinuxAppLauncherPlugin: the paged installed-apps launcher panel. Not wired yet.

#include "engine/app/app.h"

namespace xr_stage::stage_plugins {

class LinuxAppLauncherPlugin : public engine::app::Plugin {
 public:
  void build(engine::app::App&) override {}
};

}  // namespace xr_stage::stage_plugins
