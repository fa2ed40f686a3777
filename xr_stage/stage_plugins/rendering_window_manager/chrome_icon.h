#pragma once
// The symbols on chrome buttons, drawn procedurally into small RGBA images.

#include <cstdint>

#include <glm/vec2.hpp>

#include "engine/render/image.h"

namespace xr_stage::stage_plugins::rendering_window_manager {

/// The kinds of chrome icons; the numbers are the launchers' icon kinds.
enum class ChromeIcon : std::uint8_t {
  Back = 0,
  Forward = 1,
  Reload = 2,
  Curvature = 3,
  Close = 4
};

/// A 64 x 64 RGBA image of the icon: white strokes on transparent ground. An unknown kind gives
/// a transparent image.
engine::render::Image make_chrome_icon(ChromeIcon kind);

/// Distance from `p` to the segment from `a` to `b`, for drawing strokes into icons.
float segment_distance(glm::vec2 p, glm::vec2 a, glm::vec2 b);

}  // namespace xr_stage::stage_plugins::rendering_window_manager
