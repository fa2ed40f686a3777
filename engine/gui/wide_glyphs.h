#pragma once
// Characters beyond U+FFFF (emoji) in the GUI. Debian's Dear ImGui keeps characters in 16 bits, so
// it cannot draw them; the GUI draws each such character that its fonts supply as a stand-in in
// the private-use area (U+1F000–U+1FFFF onto U+E000–U+EFFF, the mathematical letters
// U+1D400–U+1D7FF onto U+F000–U+F3FF), and texts pass through `with_emoji` on their way into ImGui.
//
//   ImGui::Button(gui::with_emoji("\U0001F4BE Save"));

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct ImFontAtlas;

namespace engine::gui {

/// A text ready for ImGui; converts to the `const char*` ImGui takes for the full expression.
class GuiText {
 public:
  explicit GuiText(std::string text) : text_(std::move(text)) {}
  operator const char*() const { return text_.c_str(); }  // NOLINT: made to be passed to ImGui
  const std::string& str() const { return text_; }

 private:
  std::string text_;
};

/// `utf8` with every character that has a stand-in replaced by it; the rest unchanged.
GuiText with_emoji(std::string_view utf8);

/// The stand-in of `c`, or none for a character outside those blocks.
std::optional<char16_t> emoji_stand_in(char32_t c);

namespace detail {

/// Glyphs drawn from a font file into the atlas's custom rectangles.
struct PendingGlyph {
  int rect = -1;
  int x0 = 0, y0 = 0;  // bitmap corner relative to the pen on the baseline
  int width = 0, height = 0;
  std::vector<unsigned char> alpha;
};
struct WideGlyphs {
  std::vector<PendingGlyph> glyphs;
};

/// Before the atlas is built: reserves a glyph of the atlas's first font for each character of
/// `ranges` that the font at `path` has. Returns an error text when the file cannot be read.
std::optional<std::string> reserve_wide_glyphs(
    ImFontAtlas& atlas, const std::string& path, float size,
    const std::vector<std::pair<char32_t, char32_t>>& ranges, WideGlyphs& out);

/// After the atlas is built: draws the reserved glyphs and sets them on the font's baseline.
void draw_wide_glyphs(ImFontAtlas& atlas, WideGlyphs& glyphs);

}  // namespace detail
}  // namespace engine::gui
