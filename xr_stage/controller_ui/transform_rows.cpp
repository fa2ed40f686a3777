#include "xr_stage/controller_ui/transform_rows.h"

#include <cmath>

#include <imgui.h>

namespace xr_stage::controller_ui {

glm::quat normalized_rotation(glm::quat edited, glm::quat previous) {
  const float length = glm::length(edited);
  if (!std::isfinite(length) || length < 1e-6f) return previous;
  return edited / length;
}

bool show_position_row(glm::vec3& position, float range) {
  bool changed = false;
  ImGui::BeginChild("position_row", ImVec2(0.0f, ImGui::GetFrameHeightWithSpacing() * 4.2f), true);
  ImGui::TextUnformatted("Position");
  const char* labels[] = {"X", "Y", "Z"};
  for (int i = 0; i < 3; ++i) {
    changed |= ImGui::SliderFloat(labels[i], &position[i], -range, range, "%.2f",
                                  ImGuiSliderFlags_AlwaysClamp);
  }
  ImGui::EndChild();
  return changed;
}

bool show_rotation_row(glm::quat& rotation) {
  ImGui::BeginChild("rotation_row", ImVec2(0.0f, ImGui::GetFrameHeightWithSpacing() * 5.2f), true);
  ImGui::TextUnformatted("Rotation");
  glm::quat edited = rotation;
  float* values[] = {&edited.x, &edited.y, &edited.z, &edited.w};
  const char* labels[] = {"X", "Y", "Z", "W"};
  bool changed = false;
  for (int i = 0; i < 4; ++i) {
    changed |=
        ImGui::SliderFloat(labels[i], values[i], -1.0f, 1.0f, "%.3f", ImGuiSliderFlags_AlwaysClamp);
  }
  ImGui::EndChild();
  if (changed) rotation = normalized_rotation(edited, rotation);
  return changed;
}

}  // namespace xr_stage::controller_ui
