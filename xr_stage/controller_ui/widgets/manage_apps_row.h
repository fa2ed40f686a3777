#pragma once
// One row of the Manage Apps list: the app's icon (or a tile with its initial), its name, then
// the list's own controls for the app. Icons are loaded once per path and kept by the list.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "engine/assets/assets.h"
#include "engine/ecs/world.h"
#include "engine/render/image.h"
#include "xr_stage/windows_apps/installed_app.h"

namespace xr_stage::controller_ui::widgets {

/// Icon path → its texture, or none: the mark of an icon that failed, so it is not read again.
using IconTextures =
    std::map<std::string, std::optional<engine::assets::Handle<engine::render::Image>>>;

/// The opaque 8-bit sRGB colour of the tile of an app without an icon: hue from the code point
/// of its initial, saturation and value 0.55 taken as linear light.
std::array<std::uint8_t, 4> initial_tile_colour(char32_t initial);

/// The texture of the icon at `path`, loaded on first use; none (with one warning, the first
/// time) when the file cannot be read or decoded.
const std::optional<engine::assets::Handle<engine::render::Image>>& icon_texture(
    engine::ecs::World& world, IconTextures& icon_textures, const std::string& path);

/// Draws the row into the current line; `row_controls` draws the rest of it.
void draw_manage_apps_row(engine::ecs::World& world, const windows_apps::InstalledApp& app,
                          bool visible_in_drawer, IconTextures& icon_textures,
                          const std::function<void()>& row_controls);

}  // namespace xr_stage::controller_ui::widgets
