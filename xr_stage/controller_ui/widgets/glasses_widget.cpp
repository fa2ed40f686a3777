#include "xr_stage/controller_ui/widgets/glasses_widget.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include <fmt/format.h>
#include <imgui.h>

#include "engine/gui/wide_glyphs.h"
#include "shared/common_kox/numeric.h"
#include "shared/persistent_store/persistent.h"
#include "xr_stage/data/app_settings.h"
#include "xr_stage/data/app_triggers.h"
#include "xr_stage/data/ui_state.h"
#include "xr_stage/stage_plugins/rendering_window_manager/camera_fov.h"

namespace xr_stage::controller_ui::widgets {

using ar_driver_utils::FusionCommand;
using ar_driver_utils::data::GlassStatePersistent;
using engine::ecs::World;
using engine::gui::GuiText;
using engine::gui::with_emoji;
using GlassState = persistent_store::Persistent<GlassStatePersistent>;
using Settings = persistent_store::Persistent<data::AppSettings>;
namespace cmd = ar_driver_utils::fusion_command;
namespace gs = ar_driver_utils::glass_setting;

namespace {

struct Axis {
  std::string_view id;
  const char* label;
  float GlassStatePersistent::*sensitivity;
  bool GlassStatePersistent::*invert;
};
constexpr std::array<Axis, 3> kAxes{{
    {"yaw", "Yaw", &GlassStatePersistent::yaw_sensitivity, &GlassStatePersistent::invert_yaw},
    {"pitch", "Pitch", &GlassStatePersistent::pitch_sensitivity,
     &GlassStatePersistent::invert_pitch},
    {"roll", "Roll", &GlassStatePersistent::roll_sensitivity, &GlassStatePersistent::invert_roll},
}};

// Stores an edit of the glasses' tuning by the control's rule.
template <class Edit>
void change_tuning(World& world, TuningControl control, Edit edit) {
  auto& state = world.resource_mut<GlassState>();
  const TuningEffect effect = tuning_effect(control);
  edit(state.get_mut());
  if (effect.save) (void)state.persist();
  if (effect.notify) stage_plugins::rendering_window_manager::send_glasses_settings_changed(world);
}

void header_row(World& world, const GlassStatePersistent& state) {
  ImGui::TextUnformatted(fmt::format("Glasses: {}", state.name).c_str());
  const GuiText quick = with_emoji("\U0001F50D Quick IMU & FOV Tuning");
  const float width = ImGui::CalcTextSize(quick).x + ImGui::GetStyle().FramePadding.x * 2;
  ImGui::SameLine(std::max(ImGui::GetWindowContentRegionMax().x - width, ImGui::GetCursorPosX()));
  if (ImGui::Button(quick)) {
    auto& ui = world.resource_mut<data::UiState>();
    ui.settings_open = false;
    ui.show_quick_imu_tuning = true;
  }
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("Open compact bottom tuning bar");
}

void pause_row(World& world) {
  bool pause3 = world.resource<GlassState>().get().pause_3dof;
  if (ImGui::Checkbox("Pause 3dof", &pause3)) {
    change_tuning(world, TuningControl::Pause3dof,
                  [&](GlassStatePersistent& s) { s.pause_3dof = pause3; });
  }
  ImGui::SameLine();
  ImGui::TextUnformatted("|");
  ImGui::SameLine();
  bool pause6 = world.resource<GlassState>().get().pause_6dof;
  if (ImGui::Checkbox("Pause 6dof", &pause6)) {
    change_tuning(world, TuningControl::Pause6dof,
                  [&](GlassStatePersistent& s) { s.pause_6dof = pause6; });
  }
}

void brightness_row(World& world, data::GlassStateRuntime& runtime) {
  if (!runtime.brightness_supported || !runtime.brightness_max) return;
  ImGui::TextUnformatted("Brightness");
  int value = runtime.brightness;
  if (ImGui::SliderInt("##brightness", &value, 0, *runtime.brightness_max, "%d",
                       ImGuiSliderFlags_AlwaysClamp)) {
    if (auto level = brightness_to_send(static_cast<float>(value), *runtime.brightness_max,
                                        runtime.brightness)) {
      runtime.brightness = *level;
      world.write_message(FusionCommand{cmd::ApplyGlassSetting{gs::Brightness{*level}}});
    }
  }
}

void film_row(World& world, GlassState& state, data::GlassStateRuntime& runtime) {
  if (!runtime.film_supported) return;
  bool automatic = state.get().auto_electrochromic_film;
  if (ImGui::Checkbox("Auto Electrochromic Film", &automatic)) {
    (void)state.update([&](GlassStatePersistent& s) { s.auto_electrochromic_film = automatic; });
    if (automatic) {
      world.write_message(FusionCommand{
          cmd::ReadGlassSetting{ar_driver_utils::GlassSettingKind::ElectrochromicFilm}});
    } else if (runtime.auto_film_cleared) {
      if (runtime.saved_film_level) {
        world.write_message(FusionCommand{
            cmd::ApplyGlassSetting{gs::ElectrochromicFilm{*runtime.saved_film_level}}});
        runtime.film_level = runtime.saved_film_level;
      }
      runtime.auto_film_cleared = false;
    }
  }
  ImGui::TextUnformatted(
      "When no display is in view, set film to lowest; restore when a display is visible");
}

void calibration_block(World& world, const data::GlassStateRuntime& runtime) {
  if (runtime.calibrating) {
    ImGui::TextUnformatted(with_emoji("\U0001F504 Calibrating... Keep glasses still!"));
    ImGui::ProgressBar(std::clamp(runtime.calibration_progress.value_or(0.0f), 0.0f, 1.0f),
                       ImVec2(-1.0f, 0.0f), "Progress");
  }
  const CalibrationAction action = calibration_action(runtime);
  if (ImGui::Button(std::string(action.label).c_str())) world.write_message(action.command);
  if (!runtime.calibrating) ImGui::TextUnformatted("Press space as shortcut to calibrate");
  for (const std::string_view line : calibration_hints()) {
    ImGui::TextUnformatted(line.data(), line.data() + line.size());
  }
}

// One drop-down per camera axis choosing the glasses axis it follows.
void axis_pairing_editor(World& world) {
  auto& state = world.resource_mut<GlassState>();
  state.get_mut().ensure_default_axis_pairs();  // shown, not saved on its own
  const auto before = state.get().axis_pairs;
  auto pairs = before;
  ImGui::PushID("glasses_axis_pairing");
  ImGui::TextUnformatted("Camera");
  ImGui::SameLine(140.0f);
  ImGui::TextUnformatted("Glasses");
  for (const auto& camera : kAxes) {
    auto pair = std::find_if(pairs.begin(), pairs.end(),
                             [&](const auto& p) { return p.first == camera.id; });
    const std::string current = pair == pairs.end() ? std::string() : pair->second;
    const auto shown =
        std::find_if(kAxes.begin(), kAxes.end(), [&](const Axis& a) { return a.id == current; });
    ImGui::TextUnformatted(camera.label);
    ImGui::SameLine(140.0f);
    ImGui::SetNextItemWidth(120.0f);
    const std::string id = fmt::format("##{}", camera.id);
    if (ImGui::BeginCombo(id.c_str(), shown == kAxes.end() ? "" : shown->label)) {
      for (const auto& glasses : kAxes) {
        if (ImGui::Selectable(glasses.label, glasses.id == current)) {
          if (pair == pairs.end()) {
            pairs.emplace_back(std::string(camera.id), std::string(glasses.id));
          } else {
            pair->second = std::string(glasses.id);
          }
        }
      }
      ImGui::EndCombo();
    }
  }
  ImGui::PopID();
  if (pairs != before) {
    change_tuning(world, TuningControl::AxisPairing,
                  [&](GlassStatePersistent& s) { s.axis_pairs = pairs; });
  }
}

}  // namespace

std::optional<std::uint8_t> brightness_to_send(float slider, std::uint8_t max,
                                               std::uint8_t current) {
  const float rounded = std::clamp(std::round(slider), 0.0f, static_cast<float>(max));
  const auto level = common_kox::saturating_cast<std::uint8_t>(rounded);
  if (level == current) return std::nullopt;
  return level;
}

TuningEffect tuning_effect(TuningControl control) {
  switch (control) {
    case TuningControl::AxisSensitivity:
    case TuningControl::AllAxes:
    case TuningControl::Pause3dof:
      return {true, true};
    case TuningControl::Invert:
    case TuningControl::SixDofSensitivity:
    case TuningControl::Pause6dof:
    case TuningControl::AxisPairing:
      return {true, false};
  }
  return {};
}

void set_all_axes(GlassStatePersistent& state, float sensitivity) {
  state.glasses_sensitivity = sensitivity;
  state.yaw_sensitivity = sensitivity;
  state.pitch_sensitivity = sensitivity;
  state.roll_sensitivity = sensitivity;
}

std::span<const std::string_view> calibration_hints() {
  static constexpr std::array<std::string_view, 5> kHints{
      "1. Keep them completely still during calibration", "2. Avoid magnetic interference",
      "3. Calibration takes 5-10 seconds", "4. Repeat if results are unsatisfactory",
      "5. Apply calibration when satisfied"};
  return kHints;
}

CalibrationAction calibration_action(const data::GlassStateRuntime& runtime) {
  if (runtime.calibrating) return {"Stop Calibration", FusionCommand{cmd::StopCalibration{}}};
  if (runtime.calibrated) return {"Reset Calibration", FusionCommand{cmd::ResetCalibration{}}};
  return {"Calibrate", FusionCommand{cmd::StartCalibration{}}};
}

void fov_row(World& world, const char* reset_hint) {
  const auto* settings = world.get_resource<Settings>();
  float fov =
      settings && settings->is_loaded() ? settings->get().camera_fov_angle : kDefaultCameraFov;
  if (ImGui::SliderFloat("##camera_fov", &fov, 5.0f, 120.0f, "%.1f\u00B0",
                         ImGuiSliderFlags_AlwaysClamp)) {
    world.commands().trigger(data::UpdateCameraFovTrigger{fov});
  }
  ImGui::SameLine();
  if (ImGui::SmallButton(with_emoji("\U0001F504##reset_fov"))) {
    world.commands().trigger(data::UpdateCameraFovTrigger{kDefaultCameraFov});
  }
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", reset_hint);
}

namespace {

// The axis slider and "Invert", side by side or in two table columns.
void axis_controls(World& world, std::string_view axis_id, bool in_table) {
  const auto axis =
      std::find_if(kAxes.begin(), kAxes.end(), [&](const Axis& a) { return a.id == axis_id; });
  if (axis == kAxes.end()) return;
  ImGui::PushID(axis->label);
  if (in_table) ImGui::TableNextColumn();
  float sensitivity = world.resource<GlassState>().get().*axis->sensitivity;
  if (ImGui::SliderFloat("##sensitivity", &sensitivity, 0.0f, 5.0f, "%.2f",
                         ImGuiSliderFlags_AlwaysClamp)) {
    change_tuning(world, TuningControl::AxisSensitivity,
                  [&](GlassStatePersistent& s) { s.*axis->sensitivity = sensitivity; });
  }
  if (in_table) {
    ImGui::TableNextColumn();
  } else {
    ImGui::SameLine();
  }
  bool invert = world.resource<GlassState>().get().*axis->invert;
  if (ImGui::Checkbox("Invert", &invert)) {
    change_tuning(world, TuningControl::Invert,
                  [&](GlassStatePersistent& s) { s.*axis->invert = invert; });
  }
  ImGui::PopID();
}

}  // namespace

void axis_tuning_row(World& world, std::string_view axis_id) {
  axis_controls(world, axis_id, false);
}

void axis_tuning_cells(World& world, std::string_view axis_id) {
  axis_controls(world, axis_id, true);
}

void all_axes_slider(World& world) {
  float all = world.resource<GlassState>().get().glasses_sensitivity;
  if (ImGui::SliderFloat("All axes", &all, 0.0f, 5.0f, "%.2f", ImGuiSliderFlags_AlwaysClamp)) {
    change_tuning(world, TuningControl::AllAxes,
                  [&](GlassStatePersistent& s) { set_all_axes(s, all); });
  }
}

void glasses_widget(World& world) {
  auto* state = world.get_resource_mut<GlassState>();
  auto* runtime = world.get_resource_mut<data::GlassStateRuntime>();
  if (!state || !state->is_loaded() || !runtime) {
    ImGui::TextUnformatted("No glasses connected");
    ImGui::TextUnformatted(
        "Connect a supported AR glasses device to configure tracking, FOV, and calibration.");
    return;
  }
  header_row(world, state->get());
  pause_row(world);
  brightness_row(world, *runtime);
  film_row(world, *state, *runtime);
  ImGui::Separator();

  ImGui::TextUnformatted("Field of View (FOV)");
  fov_row(world, "Reset FOV");
  ImGui::TextUnformatted("Please adjust sensitivity based on fov changes");
  ImGui::Separator();
  for (const auto& axis : kAxes) {
    ImGui::TextUnformatted(axis.label);
    axis_tuning_row(world, axis.id);
  }
  all_axes_slider(world);
  ImGui::Separator();
  float six = state->get().six_dof_sensitivity;
  if (ImGui::SliderFloat("6DOF Sensitivity", &six, 0.0f, 20.0f, "%.2f",
                         ImGuiSliderFlags_AlwaysClamp)) {
    change_tuning(world, TuningControl::SixDofSensitivity,
                  [&](GlassStatePersistent& s) { s.six_dof_sensitivity = six; });
  }
  if (runtime->six_dof_active) {
    ImGui::TextUnformatted("Position tracking: active");
  } else {
    ImGui::TextUnformatted("Position tracking: waiting for 6DOF data from glasses");
    ImGui::TextUnformatted(
        "If glasses supports 6dof, try moving glasses around in proper lightning");
  }
  ImGui::Separator();
  calibration_block(world, *runtime);
  ImGui::Separator();
  ImGui::TextUnformatted("Axis Pairing");
  ImGui::TextUnformatted("Map each camera axis to a glasses sensor axis");
  axis_pairing_editor(world);
}

}  // namespace xr_stage::controller_ui::widgets
