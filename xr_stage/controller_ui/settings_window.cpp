#include "xr_stage/controller_ui/settings_window.h"

#include <imgui.h>
#include <imgui_internal.h>
#include <glm/common.hpp>

#include "engine/gui/gui.h"
#include "engine/input/button_input.h"
#include "engine/input/key_code.h"
#include "engine/render/camera.h"
#include "shared/persistent_store/persistent.h"
#include "xr_stage/controller_ui/dock_placement.h"
#include "xr_stage/controller_ui/imu_onboarding.h"
#include "xr_stage/controller_ui/key_capture.h"
#include "xr_stage/controller_ui/section_list.h"
#include "xr_stage/controller_ui/settings_tab.h"
#include "xr_stage/controller_ui/window_frame.h"
#include "xr_stage/data/app_settings.h"
#include "xr_stage/data/app_state.h"
#include "xr_stage/data/app_triggers.h"
#include "xr_stage/data/ar_space_args.h"
#include "xr_stage/data/global_hotkeys.h"
#include "xr_stage/data/input_controller.h"
#include "xr_stage/data/ui_state.h"

namespace xr_stage::controller_ui {

using engine::ecs::World;
using engine::input::ButtonInput;
using engine::input::KeyCode;
using Settings = persistent_store::Persistent<data::AppSettings>;
using Controller = persistent_store::Persistent<data::InputController>;

namespace {

bool recording(const World& world) {
  const auto* ui = world.get_resource<data::UiState>();
  return ui && (ui->recording_hotkey != data::kNoRecordingRow ||
                ui->recording_binding != data::kNoRecordingRow);
}

bool any_held(const ButtonInput<KeyCode>& keys, std::initializer_list<KeyCode> any) {
  for (const auto& k : any) {
    if (data::held_in_frame(keys, k)) return true;
  }
  return false;
}

// While a window panel holds the cursor lock, its window gets the keys.
bool keys_for_locked_window(const World& world) {
  const auto* lock = world.get_resource<data::AppCursorLockState>();
  const auto* state = world.get_resource<data::AppState>();
  return lock && lock->active && state && state->pointer_mode == 1;
}

void toggle_menu_hotkey(World& world) {
  const auto* keys = world.get_resource<ButtonInput<KeyCode>>();
  const auto* controller = world.get_resource<Controller>();
  if (!keys || !controller || !controller->is_loaded()) return;
  if (data::bindings_pressed(controller->get().key_bindings,
                             data::InputControllerAction::ToggleMenu, *keys)) {
    auto& ui = world.resource_mut<data::UiState>();
    ui.settings_open = !ui.settings_open;
  }
}

void toggle_apps_drawer_hotkey(World& world) {
  const auto* keys = world.get_resource<ButtonInput<KeyCode>>();
  if (!keys) return;
  const auto* controller = world.get_resource<Controller>();
  const bool ctrl = any_held(*keys, {KeyCode::ControlLeft, KeyCode::ControlRight,
                                     KeyCode::SuperLeft, KeyCode::SuperRight});
  const bool drawer_binding =
      controller && controller->is_loaded() &&
      data::bindings_pressed(controller->get().key_bindings,
                             data::InputControllerAction::ToggleAppsDrawer, *keys);
  // One trigger for Ctrl+N even when the binding is Ctrl+N as well.
  if ((ctrl && keys->just_pressed(KeyCode::KeyN)) || drawer_binding) {
    world.commands().trigger(data::ToggleAppLauncherTrigger{});
  }
  if (ctrl && any_held(*keys, {KeyCode::ShiftLeft, KeyCode::ShiftRight}) &&
      keys->just_pressed(KeyCode::KeyA)) {
    world.commands().trigger(data::ToggleLinuxAppLauncherTrigger{});
  }
}

// The GUI draws over the AR camera itself: a second camera would be turned by recenter and the
// glasses like the first.
void attach_gui_camera(World& world) {
  const auto* state = world.get_resource<data::AppState>();
  if (!state || !state->camera_entity || !world.is_alive(*state->camera_entity)) return;
  if (world.get<engine::gui::GuiCamera>(*state->camera_entity)) return;
  world.commands().entity(*state->camera_entity).insert(engine::gui::GuiCamera{});
}

SectionAvailability availability(World& world) {
  SectionAvailability a;
  a.web_apps = web_apps_available(world);
  a.scene = scene_has_entities(world);
  if (const auto* args = world.get_resource<data::RiRididArgs>()) {
    a.passthrough = args->passthrough_mode;
    a.hand_tracking = args->hand_tracking;
  }
  return a;
}

struct DockMemory {
  DockDrag drag;
  std::optional<float> measured_width;
};

void place_and_draw_dock(World& world, DockMemory& memory) {
  auto& settings = world.resource_mut<Settings>();
  const ImGuiViewport* screen = ImGui::GetMainViewport();
  const glm::vec2 min(screen->Pos.x, screen->Pos.y);
  const glm::vec2 max = min + glm::vec2(screen->Size.x, screen->Size.y);
  const bool web = web_apps_available(world);
  const float width = dock_width(web, memory.measured_width);
  const DockBox box = dock_box(min, max, width);

  const auto stored = settings.get().menu_position;
  if (is_legacy_dock_position(stored)) {
    const glm::vec2 n = normalize_dock_point({stored.first, stored.second}, box);
    (void)settings.update([&](data::AppSettings& s) { s.menu_position = stored_dock_position(n); });
  }

  DockDrag& drag = memory.drag;
  const ImGuiIO& io = ImGui::GetIO();
  if (drag.dragging()) {
    if (io.MouseDown[ImGuiMouseButton_Left]) {
      if (ImGui::IsMousePosValid()) {
        drag.live =
            glm::clamp(glm::vec2(io.MousePos.x, io.MousePos.y) - *drag.offset, box.lo, box.hi);
      }
    } else {
      drag.offset.reset();
      if (drag.live) {
        const glm::vec2 n = normalize_dock_point(*drag.live, box);
        (void)settings.update(
            [&](data::AppSettings& s) { s.menu_position = stored_dock_position(n); });
        drag.live.reset();
      }
    }
  }

  const glm::vec2 at = dock_position(min, max, width, settings.get().menu_position, drag.live);
  ImGui::SetNextWindowPos(ImVec2(at.x, at.y));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(6.0f, 6.0f));
  ImGui::Begin("ar_menu_launcher_dock", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                   ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                   ImGuiWindowFlags_NoFocusOnAppearing);
  show_launcher_dock(world, DockContext{at, web, &drag});
  memory.measured_width = ImGui::GetWindowSize().x;
  ImGui::End();
  ImGui::PopStyleVar();
}

void draw_settings_window(World& world, const std::vector<SectionEntry>& sections) {
  bool open = true;
  const ImGuiViewport* screen = ImGui::GetMainViewport();
  ImGui::SetNextWindowSize(ImVec2(940.0f, 680.0f), ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowPos(screen->GetCenter(), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
  // Opaque: the panels' text behind it must not show through its own.
  ImGui::SetNextWindowBgAlpha(1.0f);
  if (ImGui::Begin("AR Space Controls###ar_space_center_menu", &open,
                   ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings)) {
    show_sections_sidebar(world, sections);
    ImGui::SameLine();
    show_section_panel(world, [&] { draw_settings_tab(world); });
  }
  ImGui::End();
  if (!open) world.resource_mut<data::UiState>().settings_open = false;
}

}  // namespace

bool web_apps_available(const World& world) {
  const auto* args = world.get_resource<data::RiRididArgs>();
  return args && args->web_engine_path.has_value();
}

void app_menu(World& world) {
  if (!world.get_resource<engine::gui::GuiContext>() || !world.get_resource<Settings>()) return;
  auto& memory = world.local<DockMemory>();
  place_and_draw_dock(world, memory);

  const auto sections = section_list(availability(world));
  const auto& ui = world.resource<data::UiState>();
  if (const auto shown = shown_section(ui.selected_tab, sections); shown != ui.selected_tab) {
    world.resource_mut<data::UiState>().selected_tab = shown;
  }
  ImGuiWindow* dock = ImGui::FindWindowByName("ar_menu_launcher_dock");
  if (world.resource<data::UiState>().settings_open) {
    draw_settings_window(world, sections);
    // The dock stays reachable over the window it opens and closes.
    if (dock) ImGui::BringWindowToDisplayFront(dock);
  }
  show_imu_overlays(world);
  // Without the settings window, the set-up dialog stands in front of the dock (which the user
  // may have moved over it) and takes the clicks where both stand.
  ImGuiWindow* dialog = ImGui::FindWindowByName("###imu_onboarding_dialog_window");
  if (dock && dialog && dialog->Active && !world.resource<data::UiState>().settings_open) {
    const auto& shown = GImGui->Windows;
    if (shown.index_from_ptr(shown.find(dock)) > shown.index_from_ptr(shown.find(dialog))) {
      ImGui::BringWindowToDisplayBehind(dock, dialog);
    }
  }
}

void ControllerUiPlugin::build(engine::app::App& app) {
  using engine::app::system;
  if (!app.world().has_resource<engine::gui::GuiContext>()) {
    // The symbols of the labels and buttons (arrows, keyboard, shapes, gear, cross) from the same
    // font; the emoji of the labels and of web-app icons from a symbol font.
    engine::gui::GuiPlugin gui;
    gui.extra_fonts.push_back({gui.font_path,
                               gui.font_size,
                               true,
                               {{0x2100, 0x21FF}, {0x2300, 0x23FF}, {0x25A0, 0x27BF}}});
    // Symbola draws small for its size, so it is asked for larger.
    gui.extra_fonts.push_back({"/usr/share/fonts/truetype/ancient-scripts/Symbola_hint.ttf",
                               gui.font_size * 1.25f,
                               true,
                               {{0x2190, 0x2BFF}},
                               {{0x1F300, 0x1F6FF}, {0x1F900, 0x1F9FF}, {0x1D400, 0x1D7FF}}});
    app.add_plugins(std::move(gui));
  }
  app.add_systems(engine::gui::GuiPass, system(app_menu).named("app_menu").run_if([](World& w) {
    return w.has_resource<persistent_store::Persistent<data::GlobalHotKeys>>();
  }));
  add_key_capture_system(app);
  app.add_systems(engine::app::Update, system(toggle_menu_hotkey).run_if([](World& w) {
    return !recording(w) && !keys_for_locked_window(w);
  }));
  app.add_systems(engine::app::Update, system(toggle_apps_drawer_hotkey).run_if([](World& w) {
    return !recording(w) && !keys_for_locked_window(w) && web_apps_available(w);
  }));
  app.add_systems(engine::app::Update, attach_gui_camera);
  app.world().add_observer([](engine::ecs::Trigger<data::OpenWebAppsSettingsTrigger>, World& w) {
    auto& ui = w.resource_mut<data::UiState>();
    ui.settings_open = true;
    ui.selected_tab = data::SettingsSection::WebApps;
    w.commands().trigger(data::CloseAppLauncherTrigger{});
  });
  app.world().add_observer([](engine::ecs::Trigger<data::OpenLinuxAppsSettingsTrigger>, World& w) {
    auto& ui = w.resource_mut<data::UiState>();
    ui.settings_open = true;
    ui.selected_tab = data::SettingsSection::ManageApps;
    w.commands().trigger(data::CloseLinuxAppLauncherTrigger{});
  });
}

}  // namespace xr_stage::controller_ui
