#include "xr_stage/stage_plugins/web_window_manager/web_window_manager.h"

#include "engine/ecs/observer.h"
#include "xr_stage/data/app_triggers.h"
#include "xr_stage/data/focused_webview.h"
#include "xr_stage/data/webview_rounded_panel_material.h"
#include "xr_stage/stage_plugins/web_window_manager/web_window_parts.h"

namespace xr_stage::stage_plugins::web_window_manager {
namespace {

void observe_launch_web_app(engine::ecs::Trigger<data::LaunchWebAppTrigger> t,
                            engine::ecs::World& world) {
  launch_web_window(world, t->web_app);
}

}  // namespace

void WebWindowManagerPlugin::build(engine::app::App& app) {
  app.add_plugins(data::WebviewRoundedMaterialPlugin{});
  app.init_resource<data::FocusedWebview>();
  app.add_observer(observe_launch_web_app);
  add_close_observer(app);
  add_page_observers(app);
  app.add_systems(engine::app::Update, animate_chrome_button_hover, animate_chrome_bar_expansion,
                  update_chrome_bar_drag_state, update_chrome_bar_curvature, handle_escape_unfocus,
                  handle_outside_click_unfocus, handle_web_navigation_shortcuts,
                  update_webview_focus_visuals);
}

}  // namespace xr_stage::stage_plugins::web_window_manager
