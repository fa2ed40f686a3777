#pragma once
// The Manage Apps section: which installed applications the 3D drawer shows, with a search, the
// show/hide-all buttons and one row per application that hides it or starts it.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/ecs/world.h"
#include "shared/persistent_store/persistent.h"
#include "xr_stage/data/app_catalog.h"
#include "xr_stage/data/app_settings.h"

namespace xr_stage::controller_ui::widgets {

/// The opaque 8-bit sRGB colour of the tile of an application without an icon, from the code
/// point of its initial.
std::array<std::uint8_t, 4> initial_tile_colour(char32_t initial);

/// "Showing 3 of 5 apps in drawer".
std::string app_count_line(std::size_t visible, std::size_t total);

/// Draws the section; `search` is the search text kept from frame to frame.
void manage_apps_widget(engine::ecs::World& world, const data::AppCatalog& catalog,
                        persistent_store::Persistent<data::AppSettings>& settings,
                        std::string& search);

}  // namespace xr_stage::controller_ui::widgets
