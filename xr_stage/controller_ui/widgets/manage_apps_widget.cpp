#include "xr_stage/controller_ui/widgets/manage_apps_widget.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <fmt/format.h>
#include <imgui.h>

#include "shared/common_kox/numeric.h"

namespace xr_stage::controller_ui::widgets {

using Settings = persistent_store::Persistent<data::AppSettings>;

namespace {

float linear_to_srgb(float c) {
  return c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
}

char32_t first_code_point(std::string_view utf8) {
  if (utf8.empty()) return U'?';
  const auto b = static_cast<unsigned char>(utf8[0]);
  const auto cont = [&](std::size_t i) {
    return i < utf8.size() ? static_cast<char32_t>(static_cast<unsigned char>(utf8[i]) & 0x3F) : 0;
  };
  if (b < 0x80) return b;
  if ((b & 0xE0) == 0xC0) return ((b & 0x1F) << 6) | cont(1);
  if ((b & 0xF0) == 0xE0) return ((b & 0x0F) << 12) | (cont(1) << 6) | cont(2);
  return ((b & 0x07) << 18) | (cont(1) << 12) | (cont(2) << 6) | cont(3);
}

std::vector<std::string> catalog_names(const data::AppCatalog& catalog) {
  std::vector<std::string> names;
  for (const auto& app : catalog.apps) names.push_back(app.name);
  return names;
}

void initial_tile(const data::CatalogApp& app) {
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const auto c = initial_tile_colour(first_code_point(app.initial));
  ImGui::GetWindowDrawList()->AddRectFilled(at, ImVec2(at.x + 24, at.y + 24),
                                            IM_COL32(c[0], c[1], c[2], c[3]), 4.0f);
  const ImVec2 text = ImGui::CalcTextSize(app.initial.c_str());
  ImGui::GetWindowDrawList()->AddText(ImVec2(at.x + (24 - text.x) / 2, at.y + (24 - text.y) / 2),
                                      IM_COL32_WHITE, app.initial.c_str());
  ImGui::Dummy(ImVec2(24, 24));
}

void app_row(engine::ecs::World& world, const data::AppCatalog& catalog, std::size_t index,
             Settings& settings) {
  const auto& app = catalog.apps[index];
  ImGui::PushID(static_cast<int>(index));
  initial_tile(app);
  ImGui::SameLine();
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted(app.name.c_str());
  const bool shown = data::is_app_visible(settings.get(), app.name);
  const char* toggle = shown ? "\U0001F441 In Drawer" : "\U0001F6AB Hidden";
  const float toggle_width = ImGui::CalcTextSize(toggle).x + ImGui::GetStyle().FramePadding.x * 2;
  const float launch_width = ImGui::CalcTextSize("Launch").x + ImGui::GetStyle().FramePadding.x * 2;
  ImGui::SameLine(std::max(ImGui::GetWindowContentRegionMax().x - toggle_width - 8 - launch_width,
                           ImGui::GetCursorPosX()));
  if (ImGui::Button("Launch")) world.commands().trigger(data::LaunchAppRequest{index});
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("Open this application now");
  ImGui::SameLine(0.0f, 8.0f);
  if (ImGui::Button(toggle)) {
    (void)settings.update(
        [&](data::AppSettings& s) { data::set_app_visible(s, app.name, !shown); });
  }
  ImGui::PopID();
}

}  // namespace

std::array<std::uint8_t, 4> initial_tile_colour(char32_t initial) {
  const float hue = static_cast<float>((37ull * initial) % 360);
  const float s = 0.55f, v = 0.55f;
  const float c = v * s;
  const float h = hue / 60.0f;
  const float x = c * (1.0f - std::fabs(std::fmod(h, 2.0f) - 1.0f));
  float r = 0, g = 0, b = 0;
  switch (static_cast<int>(h)) {
    case 0:
      r = c, g = x;
      break;
    case 1:
      r = x, g = c;
      break;
    case 2:
      g = c, b = x;
      break;
    case 3:
      g = x, b = c;
      break;
    case 4:
      r = x, b = c;
      break;
    default:
      r = c, b = x;
      break;
  }
  const float m = v - c;
  const auto to8 = [&](float linear) {
    return common_kox::saturating_cast<std::uint8_t>(
        std::round(linear_to_srgb(linear + m) * 255.0f));
  };
  return {to8(r), to8(g), to8(b), 255};
}

std::string app_count_line(std::size_t visible, std::size_t total) {
  return fmt::format("Showing {} of {} apps in drawer", visible, total);
}

void manage_apps_widget(engine::ecs::World& world, const data::AppCatalog& catalog,
                        Settings& settings, std::string& search) {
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
  if (ImGui::Button("\U0001F441 Show All")) {
    (void)settings.update([](data::AppSettings& s) { data::show_all_apps(s); });
  }
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("Show all applications in the 3D drawer");
  ImGui::SameLine();
  if (ImGui::Button("\U0001F6AB Hide All")) {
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
    app_row(world, catalog, i, settings);
    ImGui::Separator();
  }
  ImGui::EndChild();
}

}  // namespace xr_stage::controller_ui::widgets
