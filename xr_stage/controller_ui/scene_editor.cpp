#include "xr_stage/controller_ui/scene_editor.h"

#include <string>
#include <vector>

#include <imgui.h>

#include "engine/gui/wide_glyphs.h"
#include "engine/render/camera.h"
#include "engine/transform/transform.h"
#include "xr_stage/controller_ui/transform_rows.h"
#include "xr_stage/data/immersive_scene.h"
#include "xr_stage/stage_plugins/setup/setup.h"

namespace xr_stage::controller_ui {

using engine::ecs::Entity;
using engine::ecs::World;
using engine::gui::with_emoji;
using engine::transform::Transform;

namespace {

void show_transform_editor(const std::string& name, Transform& transform,
                           data::ImmersiveScenePersistent& scene) {
  const auto store = [&] {
    (void)scene.store_transform(
        name,
        common_kox::data::Placement{transform.translation, transform.rotation, transform.scale});
  };
  ImGui::TextUnformatted(with_emoji("\U0001F4BB " + name));
  float scale = transform.scale.x;
  if (ImGui::SliderFloat("Scale", &scale, 0.1f, 50.0f, "%.2f", ImGuiSliderFlags_AlwaysClamp)) {
    transform.scale = glm::vec3(scale);
    store();
  }
  if (show_position_row(transform.translation, 40.0f)) store();
  if (show_rotation_row(transform.rotation)) store();
}

}  // namespace

void immersive_scene_editor(World& world) {
  auto* scene = world.get_resource_mut<data::ImmersiveScenePersistent>();
  if (!scene) return;
  std::vector<std::pair<Entity, std::string>> objects;
  for (auto [e, component] :
       world.query<const stage_plugins::setup::SceneComponent, engine::ecs::With<Transform>,
                   engine::ecs::Without<engine::render::Camera>>()) {
    objects.emplace_back(e, component.name);
  }
  for (const auto& [e, name] : objects) {
    auto* transform = world.get_mut<Transform>(e);
    if (!transform) continue;
    ImGui::PushID(static_cast<int>(e.index));
    ImGui::PushStyleVar(ImGuiStyleVar_ChildRounding, 6.0f);
    ImGui::BeginChild("scene_object", ImVec2(0.0f, ImGui::GetFrameHeightWithSpacing() * 12.5f),
                      true);
    show_transform_editor(name, *transform, *scene);
    ImGui::EndChild();
    ImGui::PopStyleVar();
    ImGui::PopID();
  }
}

}  // namespace xr_stage::controller_ui
