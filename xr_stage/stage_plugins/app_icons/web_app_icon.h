#pragma once
// The round 256 x 256 icons of the web-app launcher's tiles: a built-in image for well-known app
// ids, else a badge in the app's colour with its initial.

#include <optional>
#include <string_view>

#include "engine/assets/assets.h"
#include "engine/render/image.h"
#include "xr_stage/data/app_settings.h"

namespace xr_stage::stage_plugins::app_icons {

/// The built-in image of `id` (matched exactly, case included); none for another id.
std::optional<engine::assets::Handle<engine::render::Image>> builtin_app_icon(
    std::string_view id, engine::assets::Assets<engine::render::Image>& images);

/// The character on an app's badge: the first letter or digit of the title, else of the icon
/// label, else "?"; a to z raised to upper case.
char32_t badge_character(const data::WebAppDefinition& app);

/// The badge image itself; none when its glyph image does not decode.
std::optional<engine::render::Image> draw_web_app_badge(const data::WebAppDefinition& app);

/// The built-in image of the app's id, else its badge.
std::optional<engine::assets::Handle<engine::render::Image>> make_web_app_icon(
    const data::WebAppDefinition& app, engine::assets::Assets<engine::render::Image>& images);

}  // namespace xr_stage::stage_plugins::app_icons
