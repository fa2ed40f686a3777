#include "xr_stage/stage_plugins/openxr_controller.h"

#include "xr/openxr_layer/actions.h"
#include "xr/openxr_layer/init.h"
#include "xr/xr_layer/session.h"
#include "xr_stage/stage_plugins/openxr_controller/controller_actions.h"
#include "xr_stage/stage_plugins/openxr_controller/controller_interactions.h"
#include "xr_stage/stage_plugins/openxr_controller/window_handles.h"

namespace xr_stage::stage_plugins {

namespace app = engine::app;
using namespace openxr_controller;

void OpenXrControllerPlugin::build(app::App& app) {
  app.init_resource<XrControllerInteractionState>();
  app.add_systems(app::Startup,
                  app::system(create_controller_actions).run_if(xr_layer::session_available));
  app.add_systems(app::Startup, setup_xr_handle_assets);
  app.add_systems(openxr_layer::OxrSendActionBindings, suggest_controller_bindings);
  app.add_systems(xr_layer::XrSessionCreated, attach_controller_action_set);
  app.add_systems(xr_layer::XrSessionCreated, spawn_controller_pointers);
  app.add_systems(app::PreUpdate, app::system(sync_controller_actions)
                                      .before(openxr_layer::kOxrActionSetSyncSet)
                                      .run_if(openxr_layer::openxr_session_running));
  const auto running = openxr_layer::openxr_session_running;
  app.add_systems(app::Update, app::system(read_controller_inputs)
                                   .named("read_controller_inputs")
                                   .before("sync_window_control_handles")
                                   .run_if(running));
  app.add_systems(app::Update, app::system(sync_window_control_handles)
                                   .named("sync_window_control_handles")
                                   .run_if(running));
  app.add_systems(app::Update, app::system(sync_handle_knob_positions)
                                   .named("sync_handle_knob_positions")
                                   .after("sync_window_control_handles")
                                   .run_if(running));
  app.add_systems(app::Update, app::system(update_controller_interactions)
                                   .named("update_controller_interactions")
                                   .after("sync_handle_knob_positions")
                                   .run_if(running));
  app.add_systems(app::Update, app::system(update_active_handle_transform)
                                   .named("update_active_handle_transform")
                                   .after("update_controller_interactions")
                                   .run_if(running));
  app.add_systems(app::PostUpdate,
                  app::system(update_window_control_handle_transforms).run_if(running));
  app.add_systems(app::PostUpdate, app::system(show_located_pointers).run_if(running));
}

}  // namespace xr_stage::stage_plugins
