#include "xr_stage/stage_plugins/resource_register.h"

#include <string>
#include <string_view>

#include <fmt/format.h>

#include "shared/ar_driver_utils/events.h"
#include "shared/common_kox/data/ar_display_setup.h"
#include "shared/common_kox/storage_manager.h"
#include "shared/ipc_messages/client_message.h"
#include "shared/ipc_messages/server_message.h"
#include "shared/persistent_store/persistent_store.h"
#include "xr_stage/data/app_settings.h"
#include "xr_stage/data/app_state.h"
#include "xr_stage/data/basic_mode_curvature.h"
#include "xr_stage/data/basic_mode_gap.h"
#include "xr_stage/data/cli_command.h"
#include "xr_stage/data/glass_state_runtime.h"
#include "xr_stage/data/global_hotkeys.h"
#include "xr_stage/data/hand_tracking_settings.h"
#include "xr_stage/data/hotkey_event.h"
#include "xr_stage/data/immersive_scene.h"
#include "xr_stage/data/input_controller.h"
#include "xr_stage/data/remote_camera_input.h"
#include "xr_stage/data/remote_keyboard_input.h"
#include "xr_stage/data/ui_state.h"
#include "xr_stage/stage_plugins/log.h"

namespace xr_stage::stage_plugins {
namespace {

using engine::app::App;
using persistent_store::init_persistent;
using persistent_store::Persistent;
namespace data = xr_stage::data;

// Asked anew for every file, as each opening stands on its own.
std::string storage_folder() {
  return common_kox::storage_manager::base_storage_directory_or_stop();
}

template <class R>
void init_logged(App& app, std::string_view name) {
  const bool existed = app.world().has_resource<R>();
  app.init_resource<R>();
  resource_register_log()->debug("{} {}", existed ? "kept" : "created", name);
}

template <class R>
void insert_logged(App& app, R value, std::string_view name) {
  app.insert_resource(std::move(value));
  resource_register_log()->debug("inserted {}", name);
}

template <class T>
void add_message_logged(App& app, std::string_view name) {
  app.add_message<T>();
  resource_register_log()->debug("registered message {}", name);
}

Persistent<data::InputController> open_key_bindings() {
  auto bindings = init_persistent(storage_folder(), data::kInputControllerResourceName,
                                  data::InputController{});
  // A file written before an action existed gains that action's default chord. A failed save
  // is logged by the resource; the completed bindings still hold for this run.
  if (bindings.get_mut().add_missing_default_bindings()) (void)bindings.persist();
  return bindings;
}

// The plugin's build step. Every settings file lies in the storage folder; one that cannot be
// opened even after it was replaced by its default stops the program.
void register_persistent_resources(App& app) {
  // Live state an earlier plugin may have set up keeps its values.
  init_logged<data::BasicModeCurvature>(app, "BasicModeCurvature");
  init_logged<data::BasicModeGap>(app, "BasicModeGap");
  init_logged<data::WindowHandleDragState>(app, "WindowHandleDragState");
  init_logged<data::AppCursorLockState>(app, "AppCursorLockState");
  insert_logged(app, data::AppState{}, "AppState");
  insert_logged(app, data::UiState{}, "UiState");

  // Each file is opened completely before the next one.
  insert_logged(app,
                data::ImmersiveScenePersistent{init_persistent(
                    storage_folder(), data::kImmersiveSceneResourceName, data::SceneMap{})},
                "ImmersiveScenePersistent");
  insert_logged(app, open_key_bindings(), "Persistent<InputController>");
  insert_logged(
      app,
      init_persistent(storage_folder(), data::kGlobalHotKeysResourceName, data::GlobalHotKeys{}),
      "Persistent<GlobalHotKeys>");
  insert_logged(
      app, init_persistent(storage_folder(), data::kAppSettingsResourceName, data::AppSettings{}),
      "Persistent<AppSettings>");
  insert_logged(app,
                init_persistent(storage_folder(), data::kHandTrackingSettingsResourceName,
                                data::HandTrackingSettings{}),
                "Persistent<HandTrackingSettings>");
  insert_logged(app, data::GlassStateRuntime{}, "GlassStateRuntime");
  insert_logged(app, common_kox::data::RiRididDisplaySetup::load_persistent(),
                "Persistent<RiRididDisplaySetup>");
  insert_logged(app, data::RemoteCameraInput{}, "RemoteCameraInput");
  insert_logged(app, data::RemoteKeyboardInput{}, "RemoteKeyboardInput");

  add_message_logged<data::CliCommand>(app, "CliCommand");
  add_message_logged<ar_driver_utils::FusionCommand>(app, "FusionCommand");
  add_message_logged<ar_driver_utils::FusionEvent>(app, "FusionEvent");
  add_message_logged<data::HotKeyEvent>(app, "HotKeyEvent");
  add_message_logged<data::ForceRecenterEvent>(app, "ForceRecenterEvent");
  add_message_logged<ipc_messages::ServerMessage>(app, "ServerMessage");
  add_message_logged<ipc_messages::ClientMessage>(app, "ClientMessage");
}

}  // namespace

void ResourceRegisterPlugin::build(App& app) { register_persistent_resources(app); }

}  // namespace xr_stage::stage_plugins
