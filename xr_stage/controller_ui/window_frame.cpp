#include "xr_stage/controller_ui/window_frame.h"

#include <algorithm>
#include <cmath>

#include <imgui.h>

#include "engine/app/app.h"
#include "engine/gui/wide_glyphs.h"
#include "engine/window/window.h"
#include "shared/persistent_store/persistent.h"
#include "xr_stage/data/app_settings.h"
#include "xr_stage/data/app_triggers.h"
#include "xr_stage/data/ui_state.h"
#include "xr_stage/stage_plugins/app_launcher/launcher_icons.h"

namespace xr_stage::controller_ui {

using engine::ecs::World;
using engine::gui::with_emoji;
using Settings = persistent_store::Persistent<data::AppSettings>;

namespace {

constexpr float kButtonSize = 52.0f;
constexpr ImU32 kLightBlue = IM_COL32(140, 200, 255, 255);

ImU32 brightened(ImVec4 base, float factor) {
  const auto channel = [&](float c) {
    return static_cast<int>(std::clamp(std::round(c * 255.0f * factor), 0.0f, 255.0f));
  };
  return IM_COL32(channel(base.x), channel(base.y), channel(base.z), channel(base.w));
}

void set_cursor(World& world, engine::window::SystemCursorIcon icon) {
  for (auto [e, cursor] : world.query<engine::window::CursorIcon>()) {
    (void)e;
    cursor.icon = icon;
  }
}

void drag_handle(World& world, const DockContext& dock) {
  const ImVec2 at = ImGui::GetCursorScreenPos();
  ImGui::InvisibleButton("dock_handle", ImVec2(18.0f, kButtonSize));
  const bool hovered = ImGui::IsItemHovered();
  if (hovered) ImGui::SetTooltip("Hold and drag to move (double-click to reset to bottom-center)");
  using engine::window::SystemCursorIcon;
  if (hovered || dock.drag->dragging()) {
    set_cursor(world, dock.drag->dragging() ? SystemCursorIcon::Grabbing : SystemCursorIcon::Grab);
    dock.drag->hand_cursor = true;
  } else if (dock.drag->hand_cursor) {
    set_cursor(world, SystemCursorIcon::Pointer);
    dock.drag->hand_cursor = false;
  }
  if (ImGui::IsItemActivated() && ImGui::IsMousePosValid()) {
    const ImVec2 mouse = ImGui::GetIO().MousePos;
    dock.drag->offset = glm::vec2(mouse.x, mouse.y) - dock.top_left;
    dock.drag->live = dock.top_left;
  }
  if (hovered && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) {
    dock.drag->offset.reset();
    dock.drag->live.reset();
    if (auto* settings = world.get_resource_mut<Settings>()) {
      (void)settings->update([](data::AppSettings& s) { s.menu_position = {-1.0f, -1.0f}; });
    }
  }
  ImDrawList& draw = *ImGui::GetWindowDrawList();
  const ImVec2 centre(at.x + 9.0f, at.y + kButtonSize / 2.0f);
  ImU32 dots = IM_COL32(160, 160, 160, 110);
  if (dock.drag->dragging() || hovered) {
    draw.AddRectFilled(at, ImVec2(at.x + 18.0f, at.y + kButtonSize), IM_COL32(255, 255, 255, 24),
                       6.0f);
    dots = dock.drag->dragging() ? kLightBlue : IM_COL32(255, 255, 255, 255);
  }
  for (float dx : {-3.5f, 3.5f}) {
    for (float dy : {-9.0f, 0.0f, 9.0f})
      draw.AddCircleFilled({centre.x + dx, centre.y + dy}, 2, dots);
  }
}

// A 52 × 52 button painted by `paint` at its centre; true when clicked.
template <class Paint>
bool icon_button(const char* id, const char* tooltip, Paint paint) {
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const bool clicked = ImGui::InvisibleButton(id, ImVec2(kButtonSize, kButtonSize));
  const bool hovered = ImGui::IsItemHovered();
  const bool held = ImGui::IsItemActive();
  const ImVec4 base = ImGui::GetStyleColorVec4(ImGuiCol_Button);
  const ImU32 fill = held      ? brightened(base, 1.3f)
                     : hovered ? brightened(base, 1.15f)
                               : brightened(base, 1.0f);
  ImDrawList& draw = *ImGui::GetWindowDrawList();
  draw.AddRectFilled(at, ImVec2(at.x + kButtonSize, at.y + kButtonSize), fill, 10.0f);
  paint(draw, at.x + kButtonSize / 2.0f, at.y + kButtonSize / 2.0f,
        hovered ? kLightBlue : IM_COL32(255, 255, 255, 255));
  if (hovered) ImGui::SetTooltip("%s", tooltip);
  return clicked;
}

}  // namespace

void show_launcher_dock(World& world, const DockContext& dock) {
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8.0f, 0.0f));
  drag_handle(world, dock);

  ImGui::SameLine();
  ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 10.0f);
  ImGui::SetWindowFontScale(1.5f);
  const bool settings = ImGui::Button("\u2699", ImVec2(kButtonSize, kButtonSize));
  ImGui::SetWindowFontScale(1.0f);
  ImGui::PopStyleVar();
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("AR Space Settings");
  if (settings) {
    auto& ui = world.resource_mut<data::UiState>();
    ui.settings_open = !ui.settings_open;
  }

  namespace icons = stage_plugins::app_launcher;
  if (dock.web_apps) {
    ImGui::SameLine();
    if (icon_button("dock_web_apps", "Web Apps (Hexagonal Grid) [Ctrl+N]",
                    [](ImDrawList& d, float x, float y, ImU32 c) {
                      icons::paint_tinted_icon(d, x, y, c);
                    })) {
      world.commands().trigger(data::ToggleAppLauncherTrigger{});
    }
  }
  ImGui::SameLine();
  if (icon_button(
          "dock_apps", "Applications (Hexagonal Grid) [Ctrl/Cmd+Shift+A]",
          [](ImDrawList& d, float x, float y, ImU32 c) { icons::paint_line_icon(d, x, y, c); })) {
    world.commands().trigger(data::ToggleLinuxAppLauncherTrigger{});
  }
  ImGui::PopStyleVar();
}

void show_sections_sidebar(World& world, const std::vector<SectionEntry>& sections) {
  ImGui::BeginChild("sections_sidebar", ImVec2(150.0f, 0.0f));
  ImGui::SetWindowFontScale(1.15f);
  ImGui::TextUnformatted("Sections");
  ImGui::SetWindowFontScale(1.0f);
  ImGui::Dummy(ImVec2(0.0f, 8.0f));
  const auto selected = world.resource<data::UiState>().selected_tab;
  for (const auto& entry : sections) {
    if (ImGui::Selectable(with_emoji(entry.label), entry.id == selected)) {
      world.resource_mut<data::UiState>().selected_tab = entry.id;
    }
  }
  const float space = std::max(ImGui::GetContentRegionAvail().y - 40.0f, 8.0f);
  ImGui::Dummy(ImVec2(0.0f, std::round(space * 32.0f) / 32.0f));
  if (ImGui::Button(with_emoji("\U0001F6AA Exit"))) {
    world.write_message(engine::app::AppExit::success());
  }
  ImGui::EndChild();
}

void show_section_panel(World& world, const std::function<void()>& contents) {
  const auto title = section_title(world.resource<data::UiState>().selected_tab);
  ImGui::BeginChild("section_panel",
                    ImVec2(std::max(ImGui::GetContentRegionAvail().x, 720.0f), 0.0f), true);
  ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_ButtonActive));
  ImGui::SetWindowFontScale(1.25f);
  ImGui::TextUnformatted(title.data(), title.data() + title.size());
  ImGui::SetWindowFontScale(1.0f);
  ImGui::PopStyleColor();
  ImGui::Dummy(ImVec2(0.0f, 8.0f));
  ImGui::BeginChild("section_scroll", ImVec2(0.0f, 0.0f), false);
  contents();
  ImGui::EndChild();
  ImGui::EndChild();
}

}  // namespace xr_stage::controller_ui
