#pragma once
// WindowsAppsPlugin: the installed-apps catalog, launching apps and catching their windows. Not
// wired yet.

#include "engine/app/app.h"

namespace xr_stage::windows_apps {

class WindowsAppsPlugin : public engine::app::Plugin {
 public:
  void build(engine::app::App&) override {}
};

}  // namespace xr_stage::windows_apps
