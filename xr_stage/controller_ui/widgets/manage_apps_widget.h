#pragma once
// The Manage Apps section: which installed applications the 3D drawer shows, with a search, the
// show/hide-all buttons and one row per application that hides it or starts it.

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/ecs/world.h"
#include "shared/persistent_store/persistent.h"
#include "xr_stage/controller_ui/widgets/manage_apps_row.h"
#include "xr_stage/data/app_settings.h"
#include "xr_stage/windows_apps/installed_app.h"

namespace xr_stage::controller_ui::widgets {

/// "Showing 3 of 5 apps in drawer".
std::string app_count_line(std::size_t visible, std::size_t total);

/// Draws the section; `search` and `icon_textures` are kept from frame to frame.
void manage_apps_widget(engine::ecs::World& world, const windows_apps::AppCatalog& catalog,
                        persistent_store::Persistent<data::AppSettings>& settings,
                        std::string& search, IconTextures& icon_textures);

}  // namespace xr_stage::controller_ui::widgets
