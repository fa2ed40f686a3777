#include "xr_stage/stage_plugins/web_window_manager.h"

#include "xr_stage/stage_plugins/webview_rounded_panel_material.h"

namespace xr_stage::stage_plugins {

void WebWindowManagerPlugin::build(engine::app::App& app) {
  app.add_plugins(WebviewRoundedMaterialPlugin{});
}

}  // namespace xr_stage::stage_plugins
