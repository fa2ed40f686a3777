#include "xr_stage/controller_ui/imu_onboarding.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "engine/app/frame_demand.h"
#include "engine/gui/wide_glyphs.h"
#include "shared/ar_driver_utils/events.h"
#include "shared/persistent_store/persistent.h"
#include "xr_stage/controller_ui/widgets/glasses_widget.h"
#include "xr_stage/data/app_triggers.h"
#include "xr_stage/data/glass_state_runtime.h"
#include "xr_stage/data/hotkey_event.h"
#include "xr_stage/stage_plugins/rendering_window_manager/camera_fov.h"

namespace xr_stage::controller_ui {

using ar_driver_utils::FusionCommand;
using ar_driver_utils::data::GlassStatePersistent;
using engine::ecs::World;
using engine::gui::with_emoji;
using GlassState = persistent_store::Persistent<GlassStatePersistent>;
namespace cmd = ar_driver_utils::fusion_command;

namespace {

constexpr double kSpinnerSteps = 8.0;  // a second

void complete_onboarding(GlassState& state) {
  (void)state.update([](GlassStatePersistent& s) { s.has_completed_imu_onboarding = true; });
}

bool button_with_hint(const char* label, const char* hint) {
  const bool clicked = ImGui::Button(label);
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", hint);
  return clicked;
}

void right_aligned(const char* label) {
  const float width = ImGui::CalcTextSize(label).x + ImGui::GetStyle().FramePadding.x * 2;
  ImGui::SameLine(std::max(ImGui::GetWindowContentRegionMax().x - width, ImGui::GetCursorPosX()));
}

void onboarding_dialog(World& world, GlassState& state, const data::GlassStateRuntime& runtime) {
  // The backdrop is a window of its own, above the others and below the dialog when they
  // appear, that dims the screen and takes no input. Both are put in front once: a window
  // opened later (the settings, a popup) draws above them and keeps its clicks.
  const ImGuiViewport* screen = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(screen->Pos);
  ImGui::SetNextWindowSize(screen->Size);
  ImGui::SetNextWindowBgAlpha(150.0f / 255.0f);
  ImGui::PushStyleColor(ImGuiCol_WindowBg, IM_COL32(0, 0, 0, 255));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
  ImGui::Begin("imu_onboarding_backdrop", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoInputs |
                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing);
  const bool appearing = ImGui::IsWindowAppearing();
  if (appearing) ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
  ImGui::End();
  ImGui::PopStyleVar(2);
  ImGui::PopStyleColor();
  ImGui::SetNextWindowPos(screen->GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  ImGui::SetNextWindowSize(ImVec2(480.0f, 0.0f));
  ImGui::SetNextWindowBgAlpha(1.0f);  // what lies behind (the dock, a panel) does not show through
  if (appearing) ImGui::SetNextWindowFocus();
  ImGui::Begin("imu_onboarding_modal###imu_onboarding_dialog_window", nullptr,
               ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoCollapse |
                   ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoSavedSettings);
  ImGui::TextUnformatted(with_emoji("\U0001F453 Glasses Calibration & IMU Setup"));
  if (!state.get().name.empty()) ImGui::TextUnformatted(state.get().name.c_str());
  if (runtime.calibrated) {
    ImGui::TextWrapped(
        "Adjust IMU sensitivity and FOV until you feel the display is fully stable.");
    ImGui::TextColored(ImVec4(0.3f, 0.85f, 0.4f, 1.0f), "\u2713 Glasses already calibrated.");
  } else {
    ImGui::TextWrapped(
        "Calibrate your glasses first and adjust IMU until you feel the display is fully stable.");
    ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(0.6f, 0.6f, 0.6f, 1.0f));
    ImGui::SetWindowFontScale(0.85f);
    ImGui::TextWrapped(
        "Note: Place the glasses completely still on a flat surface, and press calibrate button "
        "in the main app");
    ImGui::SetWindowFontScale(1.0f);
    ImGui::PopStyleColor();
    ImGui::Separator();
    if (runtime.calibrating) {
      const float progress = std::clamp(runtime.calibration_progress.value_or(0.0f), 0.0f, 1.0f);
      const double turns = ImGui::GetTime() * kSpinnerSteps;
      const char spinner[] = {"|/-\\"[static_cast<int>(turns) % 4], 0};
      // The spinner's next step comes at its time, not at whatever wakes the loop.
      engine::app::request_update_in_secs(world, (std::floor(turns) + 1.0 - turns) / kSpinnerSteps);
      ImGui::TextColored(ImVec4(1.0f, 0.75f, 0.2f, 1.0f), "%s Calibrating... Keep glasses still!",
                         spinner);
      ImGui::ProgressBar(progress, ImVec2(-1.0f, 0.0f),
                         fmt::format("{:.0f}%", progress * 100.0f).c_str());
      if (ImGui::Button("Stop Calibration")) {
        world.write_message(FusionCommand{cmd::StopCalibration{}});
      }
    } else {
      if (ImGui::Button(with_emoji("\U0001F504 Calibrate Glasses"))) {
        world.write_message(FusionCommand{cmd::StartCalibration{}});
      }
      ImGui::SameLine();
      ImGui::TextUnformatted("Not calibrated yet");
    }
  }
  ImGui::Separator();
  auto& ui = world.resource_mut<data::UiState>();
  if (button_with_hint("\u274C Skip", "Skip setup for this device")) {
    ui.show_imu_onboarding = false;
    complete_onboarding(state);
  }
  ImGui::SameLine();
  if (button_with_hint(with_emoji("\U0001F504 Recenter"), "Recenter display orientation")) {
    world.write_message(data::ForceRecenterEvent{});
  }
  right_aligned("Proceed \u2794");
  if (button_with_hint("Proceed \u2794", "Proceed to IMU and FOV adjustment")) {
    ui.show_imu_onboarding = false;
    ui.show_quick_imu_tuning = true;
  }
  ImGui::End();
}

void quick_tuning_bar(World& world, GlassState& state) {
  const ImGuiViewport* screen = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(
      ImVec2(screen->Pos.x + screen->Size.x / 2.0f, screen->Pos.y + screen->Size.y - 100.0f),
      ImGuiCond_Always, ImVec2(0.5f, 1.0f));
  ImGui::SetNextWindowSize(ImVec2(520.0f, 0.0f));
  ImGui::SetNextWindowBgAlpha(0.85f);
  ImGui::Begin("quick_imu_tuning_bar###quick_imu_tuning_bar_window", nullptr,
               ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoCollapse |
                   ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoSavedSettings);
  ImGui::TextUnformatted(with_emoji("\U0001F453 IMU & FOV Tuning"));
  ImGui::SameLine();
  ImGui::TextDisabled("\u2014 adjust until the display feels stable");
  ImGui::Separator();
  ImGui::TextUnformatted("Field of View (FOV)");
  widgets::fov_row(world, "Reset FOV to default");
  ImGui::TextUnformatted("Overall Sensitivity");
  widgets::all_axes_slider(world);
  if (ImGui::BeginTable("quick_imu_tuning_axes_grid", 3, ImGuiTableFlags_RowBg)) {
    struct Row {
      const char* label;
      const char* hint;
      const char* axis;
    };
    for (const Row& row : {Row{"Left / Right", "Horizontal rotation sensitivity (Yaw)", "yaw"},
                           Row{"Up / Down", "Vertical tilt sensitivity (Pitch)", "pitch"},
                           Row{"Tilt", "Side-to-side head tilt sensitivity (Roll)", "roll"}}) {
      ImGui::TableNextRow();
      ImGui::TableNextColumn();
      ImGui::TextUnformatted(row.label);
      if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", row.hint);
      widgets::axis_tuning_cells(world, row.axis);
    }
    ImGui::EndTable();
  }
  ImGui::Separator();
  auto& ui = world.resource_mut<data::UiState>();
  if (button_with_hint("\u2699 More options", "Open full AR Space settings window")) {
    ui.show_quick_imu_tuning = false;
    complete_onboarding(state);
    ui.settings_open = true;
    ui.selected_tab = data::SettingsSection::Glasses;
  }
  ImGui::SameLine();
  if (button_with_hint("\u21BA Reset", "Reset FOV and sensitivities to defaults")) {
    world.commands().trigger(data::UpdateCameraFovTrigger{widgets::kDefaultCameraFov});
    (void)state.update(reset_quick_tuning);
    stage_plugins::rendering_window_manager::send_glasses_settings_changed(world);
  }
  ImGui::SameLine();
  if (button_with_hint(with_emoji("\U0001F504 Recenter"), "Recenter display orientation")) {
    world.write_message(data::ForceRecenterEvent{});
  }
  right_aligned("\u2713 Done");
  if (button_with_hint("\u2713 Done", "Close and save current settings")) {
    ui.show_quick_imu_tuning = false;
    complete_onboarding(state);
  }
  ImGui::End();
}

}  // namespace

void update_overlay_flags(data::UiState& ui, const GlassStatePersistent* state) {
  if (state && !state->has_completed_imu_onboarding && !ui.imu_onboarding_prompted) {
    ui.show_imu_onboarding = true;
    ui.imu_onboarding_prompted = true;
  }
  if (!state) {
    ui.show_imu_onboarding = false;
    ui.show_quick_imu_tuning = false;
  }
}

void reset_quick_tuning(GlassStatePersistent& state) {
  widgets::set_all_axes(state, 1.0f);
  state.invert_yaw = false;
  state.invert_pitch = false;
  state.invert_roll = false;
}

void show_imu_overlays(World& world) {
  auto* state = world.get_resource_mut<GlassState>();
  const bool loaded = state && state->is_loaded();
  const auto& ui = world.resource<data::UiState>();
  const bool due =
      ui.show_imu_onboarding || ui.show_quick_imu_tuning || (loaded && !ui.imu_onboarding_prompted);
  if (due)
    update_overlay_flags(world.resource_mut<data::UiState>(), loaded ? &state->get() : nullptr);
  if (!loaded) return;
  const auto* runtime = world.get_resource<data::GlassStateRuntime>();
  const data::GlassStateRuntime none;
  if (world.resource<data::UiState>().show_imu_onboarding)
    onboarding_dialog(world, *state, runtime ? *runtime : none);
  if (world.resource<data::UiState>().show_quick_imu_tuning) quick_tuning_bar(world, *state);
}

}  // namespace xr_stage::controller_ui
