#include "xr_stage/controller_ui/displays_tab.h"

#include <fmt/format.h>
#include <imgui.h>

#include "engine/assets/assets.h"
#include "engine/gui/wide_glyphs.h"
#include "engine/render/material.h"
#include "engine/transform/transform.h"
#include "shared/persistent_store/persistent.h"
#include "xr_stage/controller_ui/hotkey_editor.h"
#include "xr_stage/controller_ui/layout_editor.h"
#include "xr_stage/controller_ui/transform_rows.h"
#include "xr_stage/data/app_settings.h"
#include "xr_stage/data/app_state.h"
#include "xr_stage/data/gpu_panel_material.h"
#include "xr_stage/data/input_controller.h"
#include "xr_stage/data/video_renderer_info.h"
#include "xr_stage/stage_plugins/rendering_window_manager/rendering_window_manager.h"

namespace xr_stage::controller_ui {

using engine::ecs::Entity;
using engine::ecs::World;
using engine::gui::with_emoji;
using Materials = engine::assets::Assets<data::GpuPanelMaterial>;
using PanelMaterial = engine::render::MeshMaterial3d<data::GpuPanelMaterial>;
using Settings = persistent_store::Persistent<data::AppSettings>;
using Controller = persistent_store::Persistent<data::InputController>;

namespace {

std::vector<Entity> panels(World& world) {
  std::vector<Entity> out;
  for (auto [e, info] : world.query<const data::VideoRendererInfo>()) {
    (void)info;
    out.push_back(e);
  }
  return out;
}

const data::GpuPanelMaterial* material_of(World& world, Entity panel) {
  const auto* handle = world.get<PanelMaterial>(panel);
  const auto* store = world.get_resource<Materials>();
  return handle && store ? store->get(handle->handle) : nullptr;
}

void all_displays_radius(World& world, const std::vector<Entity>& list) {
  if (list.empty()) return;
  std::vector<std::optional<float>> radii;
  for (Entity e : list) {
    const auto* m = material_of(world, e);
    radii.push_back(m ? std::optional(m->params.corner_radius) : std::nullopt);
  }
  float radius = average_corner_radius(radii);
  if (ImGui::SliderFloat("Corner Radius (all displays)", &radius, 0.0f, 0.25f, "%.3f",
                         ImGuiSliderFlags_AlwaysClamp)) {
    for (Entity e : list) set_corner_radius(world, e, radius);
  }
  ImGui::TextUnformatted("Corner radius in panel-space fraction. 0.0 = square corners.");
  ImGui::Separator();
}

void panel_editor(World& world, Entity panel) {
  if (const auto* shown = world.get<data::VideoRendererInfo>(panel)) {
    const auto window = shown->rendering_window;
    per_display_row(world, window);
  }
  auto* info = world.get_mut<data::VideoRendererInfo>(panel);
  if (!info) return;
  float curvature = info->curvature;
  if (ImGui::SliderFloat("Curvature", &curvature, 0.0f, 1.0f, "%.2f",
                         ImGuiSliderFlags_AlwaysClamp)) {
    info->curvature = curvature;
    const data::VideoRendererInfo copy = *info;
    stage_plugins::rendering_window_manager::rebuild_panel_mesh(world, copy);
  }
  const auto* material = material_of(world, panel);
  float radius = material ? material->params.corner_radius : kDefaultCornerRadius;
  if (ImGui::SliderFloat("Corner Radius", &radius, 0.0f, 0.25f, "%.3f",
                         ImGuiSliderFlags_AlwaysClamp)) {
    set_corner_radius(world, panel, radius);
  }
  if (ImGui::CollapsingHeader("Position & Rotation")) {
    if (auto* transform = world.get_mut<engine::transform::Transform>(panel)) {
      show_position_row(transform->translation, 20.0f);
      show_rotation_row(transform->rotation);
    }
  }
}

void panel_list(World& world, const std::vector<Entity>& list) {
  if (!ImGui::CollapsingHeader(with_emoji("\U0001F4BB Manage Displays"))) return;
  for (Entity e : list) {
    const auto* info = world.get<data::VideoRendererInfo>(e);
    if (!info) continue;
    const std::string title =
        fmt::format("{} ({})###panel_{}", info->rendering_window.friendly_name,
                    info->rendering_window.id, e.index);
    ImGui::PushID(static_cast<int>(e.index));
    if (ImGui::CollapsingHeader(title.c_str())) panel_editor(world, e);
    ImGui::PopID();
  }
}

}  // namespace

void set_corner_radius(World& world, Entity panel, float radius) {
  const auto* handle = world.get<PanelMaterial>(panel);
  const auto* info = world.get<data::VideoRendererInfo>(panel);
  auto* store = world.get_resource_mut<Materials>();
  if (!handle || !info || !store) return;
  if (auto* material = store->get_mut(handle->handle.id())) {
    material->params = data::panel_params(info->size.x, info->size.y, radius);
  }
}

float average_corner_radius(std::span<const std::optional<float>> radii) {
  float sum = 0.0f;
  int found = 0;
  for (const auto& r : radii) {
    if (!r) continue;
    sum += *r;
    ++found;
  }
  return found == 0 ? kDefaultCornerRadius : sum / static_cast<float>(found);
}

std::optional<std::string> recenter_hint(
    const std::optional<std::vector<engine::input::KeyCode>>& recenter_keys) {
  if (!recenter_keys) return std::nullopt;
  return fmt::format("\U0001F504 Press {} to recenter the displays",
                     key_label_text(*recenter_keys));
}

void show_displays_tab(World& world) {
  const auto list = panels(world);
  all_displays_radius(world, list);
  panel_list(world, list);
  size_and_action_rows(world);
  ImGui::Separator();
  ImGui::TextUnformatted("Save display layout to use this setup later");
  layout_name_row(world);

  ImGui::Separator();
  if (auto* state = world.get_resource_mut<data::AppState>()) {
    bool control = state->pointer_mode == 1;
    if (ImGui::Checkbox("Enable display control", &control)) state->pointer_mode = control ? 1 : 0;
    ImGui::TextUnformatted("Allow controlling displays with mouse and keyboard");
  }
  ImGui::Separator();
  if (auto* settings = world.get_resource_mut<Settings>()) {
    bool sync = settings->get().auto_sync_monitors;
    if (ImGui::Checkbox("Auto sync monitor positions", &sync)) {
      (void)settings->update([&](data::AppSettings& s) { s.auto_sync_monitors = sync; });
    }
    ImGui::TextUnformatted("Auto sync monitor positions in operating system with the displays");
  }
  ImGui::Separator();
  layout_row(world);
  ImGui::Separator();
  if (const auto* controller = world.get_resource<Controller>()) {
    const auto hint = recenter_hint(data::action_bindings(controller->get().key_bindings,
                                                          data::InputControllerAction::Recenter));
    if (hint) ImGui::TextUnformatted(with_emoji(*hint));
  }
  ImGui::TextUnformatted("\u2328 Press 1 to 9 to recenter specific display");
}

}  // namespace xr_stage::controller_ui
