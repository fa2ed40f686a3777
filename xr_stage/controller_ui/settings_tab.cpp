#include "xr_stage/controller_ui/settings_tab.h"

#include <algorithm>
#include <string>

#include <imgui.h>

#include "engine/render/camera.h"
#include "engine/time/time.h"
#include "engine/transform/transform.h"
#include "shared/persistent_store/persistent.h"
#include "xr_stage/controller_ui/displays_tab.h"
#include "xr_stage/controller_ui/hand_tracking_section.h"
#include "xr_stage/controller_ui/hotkey_editor.h"
#include "xr_stage/controller_ui/passthrough_section.h"
#include "xr_stage/controller_ui/scene_editor.h"
#include "xr_stage/controller_ui/web_apps_section.h"
#include "xr_stage/controller_ui/widgets/glasses_widget.h"
#include "xr_stage/controller_ui/widgets/manage_apps_widget.h"
#include "xr_stage/data/app_settings.h"
#include "xr_stage/data/app_state.h"
#include "xr_stage/data/ar_space_args.h"
#include "xr_stage/data/input_controller.h"
#include "xr_stage/data/ui_state.h"
#include "xr_stage/stage_plugins/diagonstic_manager/diagonstic_manager.h"
#include "xr_stage/stage_plugins/setup/setup.h"

namespace xr_stage::controller_ui {

using engine::ecs::World;
using Settings = persistent_store::Persistent<data::AppSettings>;
using Controller = persistent_store::Persistent<data::InputController>;
namespace diagnostics = stage_plugins::diagonstic_manager;

namespace {

struct ControllerSlider {
  const char* text;
  float data::InputController::*field;
  float min, max;
  const char* format;
};

constexpr ControllerSlider kControllerSliders[] = {
    {"Sensitivity", &data::InputController::sensitivity, 0.2f, 5.0f, "%.2f"},
    {"Rotation Sensitivity", &data::InputController::rotation_sensitivity, 0.02f, 0.1f, "%.3f"},
    {"Walk Speed", &data::InputController::walk_speed, 1.0f, 10.0f, "%.1f"},
    {"Run Speed", &data::InputController::run_speed, 1.0f, 25.0f, "%.1f"},
};

void controller_sliders(World& world) {
  auto* controller = world.get_resource_mut<Controller>();
  if (!controller) return;
  for (const auto& s : kControllerSliders) {
    float value = controller->get().*s.field;
    if (ImGui::SliderFloat(s.text, &value, s.min, s.max, s.format, ImGuiSliderFlags_AlwaysClamp)) {
      (void)controller->update([&](data::InputController& c) { c.*s.field = value; });
    }
  }
}

void advanced_section(World& world) {
  auto& settings = world.resource_mut<Settings>();
  bool hint = settings.get().should_show_recenter_hint;
  if (ImGui::Checkbox("Show Recenter Hint", &hint)) {
    if (!hint) {
      if (auto* state = world.get_resource_mut<data::AppState>()) state->show_recenter_hint = false;
    }
    (void)settings.update([&](data::AppSettings& s) { s.should_show_recenter_hint = hint; });
  }
  bool info = settings.get().show_system_info;
  if (ImGui::Checkbox("Show System Info", &info)) {
    (void)settings.update([&](data::AppSettings& s) { s.show_system_info = info; });
    auto commands = world.commands();
    if (info) {
      commands.spawn(diagnostics::DiagnosticsOverlayPanel::standard());
    } else {
      for (auto [e, panel] : world.query<const diagnostics::DiagnosticsOverlayPanel>()) {
        (void)panel;
        commands.entity(e).despawn();
      }
    }
  }
  ImGui::Separator();
  ImGui::TextUnformatted("Version: 0.0.1");
}

}  // namespace

bool scene_has_entities(World& world) {
  for (auto [e, scene] : world.query<const stage_plugins::setup::SceneComponent,
                                     engine::ecs::With<engine::transform::Transform>,
                                     engine::ecs::Without<engine::render::Camera>>()) {
    (void)e;
    (void)scene;
    return true;
  }
  return false;
}

void draw_settings_tab(World& world) {
  using data::SettingsSection;
  const auto* args = world.get_resource<data::RiRididArgs>();
  switch (world.resource<data::UiState>().selected_tab) {
    case SettingsSection::Displays:
      show_displays_tab(world);
      break;
    case SettingsSection::Glasses:
      widgets::glasses_widget(world);
      break;
    case SettingsSection::Scene:
      if (scene_has_entities(world)) {
        immersive_scene_editor(world);
      } else {
        ImGui::TextUnformatted("No scene entities available");
      }
      break;
    case SettingsSection::Passthrough:
      if (!args || !args->passthrough_mode) {
        ImGui::TextUnformatted("Passthrough mode is disabled");
      } else {
        const auto* time = world.get_resource<engine::time::Time>();
        passthrough_section(world.resource_mut<Settings>(), world.local<CameraCache>(),
                            time ? time->elapsed_secs() : 0.0);
      }
      break;
    case SettingsSection::HandTracking:
      if (!args || !args->hand_tracking) {
        ImGui::TextUnformatted("Hand tracking is disabled");
      } else if (auto* hands = world.get_resource_mut<
                               persistent_store::Persistent<data::HandTrackingSettings>>()) {
        hand_tracking_section(*hands);
      }
      break;
    case SettingsSection::KeyBindings:
      key_bindings_section(world, controller_sliders);
      break;
    case SettingsSection::WebApps:
      web_apps_section(world);
      break;
    case SettingsSection::ManageApps:
      if (const auto* catalog = world.get_resource<windows_apps::AppCatalog>()) {
        struct ManageAppsState {
          std::string search;  // "app_search_query"
          widgets::IconTextures icon_textures;
        };
        auto& state = world.local<ManageAppsState>();
        widgets::manage_apps_widget(world, *catalog, world.resource_mut<Settings>(), state.search,
                                    state.icon_textures);
      } else {
        ImGui::TextUnformatted("Applications catalog not loaded");
      }
      break;
    case SettingsSection::Advanced:
      advanced_section(world);
      break;
  }
}

}  // namespace xr_stage::controller_ui
