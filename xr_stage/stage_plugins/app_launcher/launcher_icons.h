#pragma once
// The two launcher icons on the settings window's main buttons, drawn with the immediate-mode
// painter: a 3 x 3 grid of squares (installed applications) and a honeycomb of seven hexagons
// (web apps). x and y are the icon's centre in the painter's points.

#include <cstdint>

struct ImDrawList;

namespace xr_stage::stage_plugins::app_launcher {

/// Icon colours in the painter's 32-bit form (red in the low byte, alpha in the high byte).
inline constexpr std::uint32_t icon_colour(std::uint8_t r, std::uint8_t g, std::uint8_t b,
                                           std::uint8_t a = 255) {
  return std::uint32_t{r} | std::uint32_t{g} << 8 | std::uint32_t{b} << 16 | std::uint32_t{a} << 24;
}
/// The colour of an icon on a button that is not hovered, and on a hovered one.
inline constexpr std::uint32_t kIconNormal = icon_colour(255, 255, 255);
inline constexpr std::uint32_t kIconHovered = icon_colour(140, 200, 255);

/// The hexagons' fill: the colour's red, green and blue at alpha 35.
std::uint32_t honeycomb_fill(std::uint32_t colour);

/// Nine rounded 5 x 5 squares 7.5 points apart, covering 20 x 20 points.
void paint_line_icon(ImDrawList& painter, float x, float y, std::uint32_t colour);

/// Seven flat-topped hexagons of circumradius 4.8: two above, three in the middle, two below.
void paint_tinted_icon(ImDrawList& painter, float x, float y, std::uint32_t colour);

}  // namespace xr_stage::stage_plugins::app_launcher
