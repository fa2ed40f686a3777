#pragma once
// Single-line text labels drawn into RGBA images with the embedded label font: white text,
// optionally on a dark pill, with straight alpha.

#include <optional>
#include <string_view>
#include <utility>

#include <glm/vec2.hpp>

#include "engine/assets/assets.h"
#include "engine/render/image.h"

namespace xr_stage::stage_plugins::app_icons {

/// The label image of `text` (UTF-8) whose font height from ascender to descender is `size`
/// pixels; none when the font does not parse, the text is empty or has no width, or the image
/// would be larger than the renderer takes.
std::optional<engine::render::Image> draw_text_label(std::string_view text, float size, bool pill);

/// The label added to `images`, with its size in pixels (width, height).
std::optional<std::pair<engine::assets::Handle<engine::render::Image>, glm::vec2>> make_text_label(
    std::string_view text, float size, bool pill,
    engine::assets::Assets<engine::render::Image>& images);

}  // namespace xr_stage::stage_plugins::app_icons
