#include "xr_stage/controller_ui/hand_tracking_section.h"

#include <algorithm>

#include <imgui.h>

#include "shared/common_kox/numeric.h"

namespace xr_stage::controller_ui {

using Settings = persistent_store::Persistent<data::HandTrackingSettings>;
using data::HandTrackingSettings;

namespace {

void check(Settings& settings, const char* text, bool HandTrackingSettings::*field) {
  bool value = settings.get().*field;
  if (ImGui::Checkbox(text, &value)) {
    (void)settings.update([&](HandTrackingSettings& s) { s.*field = value; });
  }
}

template <class Field>
void slider(Settings& settings, const char* text, Field HandTrackingSettings::*field, float min,
            float max, const char* format) {
  float value = static_cast<float>(settings.get().*field);
  if (ImGui::SliderFloat(text, &value, min, max, format, ImGuiSliderFlags_AlwaysClamp)) {
    (void)settings.update([&](HandTrackingSettings& s) { s.*field = static_cast<Field>(value); });
  }
}

void scroll_sensitivity_row(Settings& settings, bool victory_scroll) {
  ImGui::BeginChild("scroll_sensitivity_row", ImVec2(0.0f, ImGui::GetFrameHeightWithSpacing()));
  ImGui::BeginDisabled(!victory_scroll);
  slider(settings, "Scroll sensitivity", &HandTrackingSettings::victory_scroll_sensitivity, 0.25f,
         3.0f, "%.2f");
  ImGui::EndDisabled();
  ImGui::EndChild();
}

void hand_tracking_options(Settings& settings, bool enabled) {
  ImGui::BeginDisabled(!enabled);
  check(settings, "Thumbs up \u2192 recenter", &HandTrackingSettings::thumbs_up_recenter_enabled);
  check(settings, "Pinch \u2192 click / focus", &HandTrackingSettings::pinch_click_enabled);
  check(settings, "Point \u2192 cursor hover", &HandTrackingSettings::pointer_hover_enabled);
  check(settings, "Victory sign \u2192 scroll", &HandTrackingSettings::victory_scroll_enabled);
  scroll_sensitivity_row(settings, settings.get().victory_scroll_enabled);
  slider(settings, "Detector confidence", &HandTrackingSettings::detector_conf, 0.1f, 0.95f,
         "%.2f");
  slider(settings, "Landmark score", &HandTrackingSettings::min_landmark_score, 0.1f, 0.95f,
         "%.2f");
  slider(settings, "Brightness scale", &HandTrackingSettings::brightness_scale, 1.0f, 3.0f, "%.2f");
  slider(settings, "Brightness bias", &HandTrackingSettings::brightness_bias, 0.0f, 60.0f, "%.1f");
  int hands = static_cast<int>(std::clamp<std::uint64_t>(settings.get().max_detections, 0, 4));
  if (ImGui::SliderInt("Max hands", &hands, 1, 4, "%d", ImGuiSliderFlags_AlwaysClamp)) {
    (void)settings.update(
        [&](HandTrackingSettings& s) { s.max_detections = static_cast<std::uint64_t>(hands); });
  }
  ImGui::EndDisabled();
}

}  // namespace

void hand_tracking_section(Settings& settings) {
  check(settings, "Enable hand tracking", &HandTrackingSettings::enabled);
  hand_tracking_options(settings, settings.get().enabled);
  if (ImGui::Button("Reset hand tracking")) {
    (void)settings.update([](HandTrackingSettings& s) { s = HandTrackingSettings{}; });
  }
}

}  // namespace xr_stage::controller_ui
