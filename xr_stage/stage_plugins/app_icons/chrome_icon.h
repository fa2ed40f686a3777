#pragma once
// The 64 x 64 stroke icons of chrome bars and launcher buttons, drawn procedurally: white, with
// alpha fading from 1.6 to 3.2 pixels off the strokes' centre lines.

#include <cstdint>

#include <glm/vec2.hpp>

#include "engine/render/image.h"

namespace xr_stage::stage_plugins::app_icons {

/// The kinds of icons; a chrome button of kind k shows icon k.
enum class ChromeIcon : std::uint8_t { Back = 0, Forward = 1, Reload = 2, Arc = 3, Close = 4 };

/// The icon as a 64 x 64 RGBA image (16,384 bytes).
engine::render::Image make_chrome_icon(ChromeIcon kind);

/// Distance from `p` to the segment from `a` to `b`, for drawing strokes into icons.
float segment_distance(glm::vec2 p, glm::vec2 a, glm::vec2 b);

}  // namespace xr_stage::stage_plugins::app_icons
