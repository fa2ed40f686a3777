#pragma once
// The images and the font carried in the program, generated at build time: the label font's
// file bytes, the built-in web-app icons and the badge glyphs, each a 256 x 256 RGBA PNG.

#include <span>
#include <string_view>

namespace xr_stage::stage_plugins::app_icons::embedded {

/// Roboto Light, the face of the text labels.
std::span<const unsigned char> label_font();
/// A built-in icon by its drawing's key ("video", "maps", "edit", …); empty for another key.
std::span<const unsigned char> icon_png(std::string_view key);
/// The glyph image of 0 to 9 and A to Z; the question mark's for every other character.
std::span<const unsigned char> glyph_png(char c);

}  // namespace xr_stage::stage_plugins::app_icons::embedded
