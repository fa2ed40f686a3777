#pragma once
// ControllerUiPlugin: the in-renderer settings window "AR Space Controls" with its launcher dock,
// drawn by the GUI over the AR camera, and the keyboard shortcuts that open it and the launchers.

#include "engine/app/app.h"
#include "engine/ecs/world.h"

namespace xr_stage::controller_ui {

/// Web apps exist only when the renderer was started with a browser-engine runtime.
bool web_apps_available(const engine::ecs::World& world);

/// Draws the dock, the settings window while it is open, and the onboarding windows.
void app_menu(engine::ecs::World& world);

class ControllerUiPlugin : public engine::app::Plugin {
 public:
  void build(engine::app::App& app) override;
};

}  // namespace xr_stage::controller_ui
