#include "xr_stage/stage_plugins/app_launcher/app_launcher.h"

#include "engine/render/camera.h"
#include "xr_stage/data/app_triggers.h"
#include "xr_stage/stage_plugins/app_launcher/log.h"

namespace xr_stage::stage_plugins::app_launcher {
namespace {

using engine::ecs::Trigger;
using engine::ecs::World;

void open_app_launcher(Trigger<data::OpenAppLauncherTrigger>, World& world) {
  bool camera = false;
  for (auto [e, cam] :
       world.query<const engine::render::Camera, engine::ecs::With<engine::render::Camera3d>>()) {
    if (cam.is_active) camera = true;
  }
  if (!camera) {
    log()->warn("Cannot open app launcher: no active 3D camera found");
    return;
  }
  log()->info("app launcher asked for");
}

}  // namespace

void AppLauncherPlugin::build(engine::app::App& app) { app.add_observer(open_app_launcher); }

}  // namespace xr_stage::stage_plugins::app_launcher
