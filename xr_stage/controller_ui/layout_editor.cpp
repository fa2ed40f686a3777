#include "xr_stage/controller_ui/layout_editor.h"

#include <array>
#include <charconv>
#include <cmath>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_stdlib.h>

#include "engine/assets/assets.h"
#include "engine/gui/wide_glyphs.h"
#include "engine/render/material.h"
#include "engine/transform/transform.h"
#include "shared/common_kox/console.h"
#include "shared/common_kox/data/ar_display_setup.h"
#include "shared/ipc_messages/client_message.h"
#include "shared/persistent_store/persistent.h"
#include "xr_stage/data/app_triggers.h"
#include "xr_stage/data/gpu_panel_material.h"
#include "xr_stage/data/video_renderer_info.h"

namespace xr_stage::controller_ui {

using data::DisplaySizePreset;
using engine::ecs::World;
using engine::gui::with_emoji;
using ipc_messages::ClientMessage;
namespace cm = ipc_messages::client_message;
using Setups = persistent_store::Persistent<common_kox::data::RiRididDisplaySetup>;

namespace {

constexpr std::array<PresetSize, 9> kPresets{{
    {"1920x1080", 1920, 1080},
    {"1600x900", 1600, 900},
    {"1440x900", 1440, 900},
    {"1366x768", 1366, 768},
    {"1280x800", 1280, 800},
    {"1280x720", 1280, 720},
    {"1024x768", 1024, 768},
    {"800x600", 800, 600},
    {"Custom", 1920, 1080},
}};

// The drop-down lists "Custom" first.
constexpr std::array<std::uint8_t, 9> kPresetOrder{8, 0, 1, 2, 3, 4, 5, 6, 7};

}  // namespace

PresetSize preset_size(DisplaySizePreset preset) {
  const auto i = static_cast<std::size_t>(preset);
  return i < kPresets.size() ? kPresets[i] : kPresets.back();
}

void pick_display_size(data::UiState& ui, DisplaySizePreset preset) {
  if (preset == ui.display_size_preset) return;
  ui.display_size_preset = preset;
  const PresetSize size = preset_size(preset);
  ui.display_width_input = std::to_string(size.width);
  ui.display_height_input = std::to_string(size.height);
}

std::optional<float> parse_display_side(std::string_view text) {
  std::string_view digits = text;
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty() || digits.front() == '+' || digits.front() == '-') return std::nullopt;
  float value = 0.0f;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  if (!std::isfinite(value) || !(value > 0.0f)) return std::nullopt;
  return value;
}

void add_display(World& world) {
  const auto& ui = world.resource<data::UiState>();
  const auto width = parse_display_side(ui.display_width_input);
  if (!width) {
    world.commands().trigger(data::ShowPopupTrigger{"Invalid width", data::PopupKind::Error});
    return;
  }
  const auto height = parse_display_side(ui.display_height_input);
  if (!height) {
    world.commands().trigger(data::ShowPopupTrigger{"Invalid height", data::PopupKind::Error});
    return;
  }
  common_kox::print_line(fmt::format("Adding display: {}x{}", *width, *height));
  world.write_message(ClientMessage{cm::AddDisplay{*width, *height}});
}

void save_display_layout(World& world, const std::string& name) {
  std::vector<common_kox::data::ArDisplaySetupState> screens;
  const auto* materials = world.get_resource<engine::assets::Assets<data::GpuPanelMaterial>>();
  for (auto [e, info, transform] :
       world.query<const data::VideoRendererInfo, const engine::transform::Transform>()) {
    common_kox::data::ArDisplaySetupState screen;
    screen.transform = {transform.translation, transform.rotation, transform.scale};
    screen.rendering_window = info.rendering_window;
    screen.curvature = info.curvature;
    const auto* handle = world.get<engine::render::MeshMaterial3d<data::GpuPanelMaterial>>(e);
    const auto* material = handle && materials ? materials->get(handle->handle) : nullptr;
    screen.corner_radius =
        material ? material->params.corner_radius : common_kox::data::kDefaultCornerRadius;
    screens.push_back(std::move(screen));
  }
  auto* setups = world.get_resource_mut<Setups>();
  if (!setups) return;
  (void)setups->reload();
  (void)setups->update(
      [&](common_kox::data::RiRididDisplaySetup& s) { s.insert_setup(name, std::move(screens)); });
}

void per_display_row(World& world, const common_kox::data::RenderingWindow& window) {
  if (ImGui::SmallButton(with_emoji("\U0001F5D1 Remove"))) {
    world.write_message(ClientMessage{cm::RemoveDisplay{window}});
  }
  ImGui::SameLine();
  if (ImGui::SmallButton("Copy")) world.write_message(ClientMessage{cm::CopyDisplay{window}});
}

void size_and_action_rows(World& world) {
  auto& ui = world.resource_mut<data::UiState>();
  if (ui.display_size_preset == DisplaySizePreset::Custom) {
    ImGui::SetNextItemWidth(72.0f);
    ImGui::InputTextWithHint("##add_display_width", "Width", &ui.display_width_input);
    ImGui::SameLine();
    ImGui::TextUnformatted("x");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(72.0f);
    ImGui::InputTextWithHint("##add_display_height", "Height", &ui.display_height_input);
    ImGui::SameLine();
  }
  ImGui::SetNextItemWidth(140.0f);
  const std::string current(preset_size(ui.display_size_preset).label);
  if (ImGui::BeginCombo("##display_size", current.c_str())) {
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 2.0f));
    for (std::uint8_t value : kPresetOrder) {
      const auto preset = static_cast<DisplaySizePreset>(value);
      const std::string label(preset_size(preset).label);
      if (ImGui::Selectable(label.c_str(), preset == ui.display_size_preset)) {
        pick_display_size(ui, preset);
      }
    }
    ImGui::PopStyleVar();
    ImGui::EndCombo();
  }
  if (ImGui::Button("\u2795 Add Display")) add_display(world);
  ImGui::SameLine();
  if (ImGui::Button(with_emoji("\U0001F5D1 Remove All"))) {
    world.write_message(ClientMessage{cm::RemoveAllDisplays{}});
  }
}

void layout_name_row(World& world) {
  auto& ui = world.resource_mut<data::UiState>();
  ImGui::SetNextItemWidth(280.0f);
  ImGui::InputTextWithHint("##save_display_profile", "Enter Layout Setup Name",
                           &ui.layout_setup_name);
  ImGui::SameLine();
  if (ImGui::Button("Save")) {
    const std::string name = ui.layout_setup_name;
    save_display_layout(world, name);
  }
}

void layout_row(World& world) {
  if (ImGui::Button("\u2328 Reset Displays"))
    world.commands().trigger(data::ResetDisplaysTrigger{});
  ImGui::SameLine();
  if (ImGui::Button("\u2328 Sync Displays Positions")) {
    world.commands().trigger(data::SyncDisplayPositionsTrigger{});
  }
}

}  // namespace xr_stage::controller_ui
