#include "xr_stage/controller_ui/widgets/manage_apps_row.h"

#include <cmath>

#include <imgui.h>

#include "engine/gui/gui.h"
#include "shared/icon_cache/icon_cache.h"
#include "xr_stage/module_logger.h"

namespace xr_stage::controller_ui::widgets {
namespace {

inline const auto& log() {
  return module_logger<"xr_stage::controller_ui::widgets::manage_apps_widget">();
}

constexpr float kIconSide = 28.0f;
constexpr float kTileRounding = 6.0f;
constexpr float kInitialSize = 14.0f;
constexpr float kIconGap = 6.0f;

std::uint8_t linear_to_srgb8(float v) {
  float encoded = 0.0f;
  if (v <= 0.0f) {
    encoded = 0.0f;
  } else if (v <= 0.0031308f) {
    encoded = v * 3294.6f;
  } else if (v <= 1.0f) {
    encoded = 269.025f * std::pow(v, 1.0f / 2.4f) - 14.025f;
  } else {
    encoded = 255.0f;
  }
  return static_cast<std::uint8_t>(std::clamp(std::floor(encoded + 0.5f), 0.0f, 255.0f));
}

void placeholder(const windows_apps::InstalledApp& app) {
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const auto c = initial_tile_colour(app.initial);
  ImDrawList* painter = ImGui::GetWindowDrawList();
  painter->AddRectFilled(at, ImVec2(at.x + kIconSide, at.y + kIconSide),
                         IM_COL32(c[0], c[1], c[2], c[3]), kTileRounding);
  const std::string letter = windows_apps::utf8_of(app.initial);
  ImFont* font = ImGui::GetFont();
  const ImVec2 text = font->CalcTextSizeA(kInitialSize, FLT_MAX, 0.0f, letter.c_str());
  painter->AddText(font, kInitialSize,
                   ImVec2(at.x + (kIconSide - text.x) / 2, at.y + (kIconSide - text.y) / 2),
                   IM_COL32_WHITE, letter.c_str());
  ImGui::Dummy(ImVec2(kIconSide, kIconSide));
}

}  // namespace

std::array<std::uint8_t, 4> initial_tile_colour(char32_t initial) {
  const float hue = static_cast<float>((static_cast<std::uint32_t>(initial) * 37u) % 360u) / 360.0f;
  const float s = 0.55f, v = 0.55f;
  const float h6 = 6.0f * hue;
  const float whole = std::floor(h6);
  const int sector = static_cast<int>(whole) % 6;
  const float f = h6 - whole;
  const float p = v * (1 - s), q = v * (1 - f * s), t = v * (1 - (1 - f) * s);
  const std::array<float, 3> rgb = sector == 0   ? std::array{v, t, p}
                                   : sector == 1 ? std::array{q, v, p}
                                   : sector == 2 ? std::array{p, v, t}
                                   : sector == 3 ? std::array{p, q, v}
                                   : sector == 4 ? std::array{t, p, v}
                                                 : std::array{v, p, q};
  return {linear_to_srgb8(rgb[0]), linear_to_srgb8(rgb[1]), linear_to_srgb8(rgb[2]), 255};
}

const std::optional<engine::assets::Handle<engine::render::Image>>& icon_texture(
    engine::ecs::World& world, IconTextures& icon_textures, const std::string& path) {
  if (auto known = icon_textures.find(path); known != icon_textures.end()) return known->second;
  std::optional<engine::assets::Handle<engine::render::Image>> texture;
  if (auto pixels = icon_cache::load_icon_rgba(path)) {
    engine::render::Image image;
    image.width = pixels->width;
    image.height = pixels->height;
    image.data = std::move(pixels->rgba);
    texture =
        world.resource_mut<engine::assets::Assets<engine::render::Image>>().add(std::move(image));
  } else {
    log()->warn("Apps menu: failed to decode icon {}", path);
  }
  return icon_textures.emplace(path, std::move(texture)).first->second;
}

void draw_manage_apps_row(engine::ecs::World& world, const windows_apps::InstalledApp& app,
                          bool visible_in_drawer, IconTextures& icon_textures,
                          const std::function<void()>& row_controls) {
  const std::optional<engine::assets::Handle<engine::render::Image>>* texture = nullptr;
  if (app.icon_path) texture = &icon_texture(world, icon_textures, *app.icon_path);
  if (texture && *texture) {
    engine::gui::image(world, **texture, {kIconSide, kIconSide});
  } else {
    placeholder(app);
  }
  ImGui::SameLine(0.0f, kIconGap);
  ImGui::AlignTextToFramePadding();
  if (visible_in_drawer) {
    ImGui::TextUnformatted(app.name.c_str());
  } else {
    ImGui::TextDisabled("%s", app.name.c_str());
  }
  if (row_controls) row_controls();
}

}  // namespace xr_stage::controller_ui::widgets
