#include "xr_stage/controller_ui/widgets/manage_apps_widget.h"

#include <algorithm>
#include <vector>

#include <fmt/format.h>
#include <imgui.h>

#include "engine/gui/wide_glyphs.h"

namespace xr_stage::controller_ui::widgets {

using engine::gui::GuiText;
using engine::gui::with_emoji;
using Settings = persistent_store::Persistent<data::AppSettings>;

namespace {

std::vector<std::string> catalog_names(const windows_apps::AppCatalog& catalog) {
  std::vector<std::string> names;
  for (const auto& app : catalog.apps) names.push_back(app.name);
  return names;
}

// The row's controls, laid out from the right edge: the drawer toggle and the start button.
void manage_apps_row_controls(bool shown, const std::string& name, std::size_t index,
                              Settings& settings, engine::ecs::Commands commands) {
  const GuiText toggle = with_emoji(shown ? "\U0001F441 In Drawer" : "\U0001F6AB Hidden");
  const float toggle_width = ImGui::CalcTextSize(toggle).x + ImGui::GetStyle().FramePadding.x * 2;
  const float launch_width = ImGui::CalcTextSize("Launch").x + ImGui::GetStyle().FramePadding.x * 2;
  ImGui::SameLine(std::max(ImGui::GetWindowContentRegionMax().x - toggle_width - 8 - launch_width,
                           ImGui::GetCursorPosX()));
  if (ImGui::Button("Launch")) commands.trigger(windows_apps::LaunchAppRequest{index});
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("Open this application now");
  ImGui::SameLine(0.0f, 8.0f);
  if (ImGui::Button(toggle)) {
    (void)settings.update([&](data::AppSettings& s) { data::set_app_visible(s, name, !shown); });
  }
}

void app_row(engine::ecs::World& world, const windows_apps::AppCatalog& catalog, std::size_t index,
             Settings& settings, IconTextures& icon_textures) {
  const auto& app = catalog.apps[index];
  ImGui::PushID(static_cast<int>(index));
  const bool shown = data::is_app_visible(settings.get(), app.name);
  draw_manage_apps_row(world, app, shown, icon_textures, [&] {
    manage_apps_row_controls(shown, data::lower_case_name(app.name), index, settings,
                             world.commands());
  });
  ImGui::PopID();
}

}  // namespace

std::string app_count_line(std::size_t visible, std::size_t total) {
  return fmt::format("Showing {} of {} apps in drawer", visible, total);
}

void manage_apps_widget(engine::ecs::World& world, const windows_apps::AppCatalog& catalog,
                        Settings& settings, std::string& search, IconTextures& icon_textures) {
  ImGui::TextUnformatted("Choose which desktop applications appear in your 3D Apps Drawer.");
  if (catalog.apps.empty()) {
    ImGui::TextUnformatted("No applications found on this system.");
    return;
  }
  const auto names = catalog_names(catalog);
  const std::size_t total = names.size();
  const std::size_t visible = data::visible_app_count(settings.get(), names);

  char buffer[256] = {};
  search.copy(buffer, sizeof(buffer) - 1);
  ImGui::SetNextItemWidth(260.0f);
  if (ImGui::InputTextWithHint("##app_search_query", "Search installed apps...", buffer,
                               sizeof(buffer))) {
    search = buffer;
  }
  ImGui::SameLine();
  if (ImGui::Button("\u2715")) search.clear();
  ImGui::SameLine();
  if (ImGui::Button(with_emoji("\U0001F441 Show All"))) {
    (void)settings.update([](data::AppSettings& s) { data::show_all_apps(s); });
  }
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("Show all applications in the 3D drawer");
  ImGui::SameLine();
  if (ImGui::Button(with_emoji("\U0001F6AB Hide All"))) {
    (void)settings.update([&](data::AppSettings& s) { data::hide_all_apps(s, names); });
  }
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("Hide all applications from the 3D drawer");
  ImGui::SetWindowFontScale(0.85f);
  ImGui::TextUnformatted(app_count_line(visible, total).c_str());
  ImGui::SetWindowFontScale(1.0f);
  ImGui::Separator();

  std::vector<std::size_t> matches;
  for (std::size_t i = 0; i < total; ++i) {
    if (data::app_matches_search(names[i], search)) matches.push_back(i);
  }
  if (matches.empty()) {
    ImGui::TextUnformatted(fmt::format("No applications matching \"{}\".", search).c_str());
    return;
  }
  ImGui::BeginChild("manage_apps_list");
  for (std::size_t i : matches) {
    app_row(world, catalog, i, settings, icon_textures);
    ImGui::Separator();
  }
  ImGui::EndChild();
}

}  // namespace xr_stage::controller_ui::widgets
