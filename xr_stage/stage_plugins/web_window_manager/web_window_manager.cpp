#include "xr_stage/stage_plugins/web_window_manager/web_window_manager.h"

#include "xr_stage/data/webview_rounded_panel_material.h"

namespace xr_stage::stage_plugins::web_window_manager {

void WebWindowManagerPlugin::build(engine::app::App& app) {
  app.add_plugins(data::WebviewRoundedMaterialPlugin{});
}

}  // namespace xr_stage::stage_plugins::web_window_manager
