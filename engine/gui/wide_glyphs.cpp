#include "engine/gui/wide_glyphs.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <unordered_map>

#include <imgui.h>

// Our own copy of the rasteriser: the one inside Debian's ImGui library is not exported.
#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>

namespace engine::gui {
namespace {

// Blocks beyond U+FFFF and where their stand-ins start; the stand-ins stay inside the
// private-use area U+E000–U+F8FF.
struct WideBlock {
  char32_t first, last;
  char16_t first_stand_in;
};
constexpr WideBlock wide_blocks[] = {
    {0x1F000, 0x1FFFF, 0xE000},  // emoji, pictographs and symbols
    {0x1D400, 0x1D7FF, 0xF000},  // mathematical letters (the double-struck X of a web-app icon)
};

// The code point of a well-formed four-byte UTF-8 sequence at `s[i]`.
std::optional<char32_t> four_byte_code_point(std::string_view s, std::size_t i) {
  if (s.size() < 4 || i > s.size() - 4) return std::nullopt;
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
  if ((byte(0) & 0xF8) != 0xF0) return std::nullopt;
  for (std::size_t k = 1; k < 4; ++k) {
    if ((byte(k) & 0xC0) != 0x80) return std::nullopt;
  }
  const char32_t cp = (char32_t(byte(0) & 0x07) << 18) | (char32_t(byte(1) & 0x3F) << 12) |
                      (char32_t(byte(2) & 0x3F) << 6) | char32_t(byte(3) & 0x3F);
  if (cp < 0x10000 || cp > 0x10FFFF) return std::nullopt;
  return cp;
}

void append_three_byte_utf8(std::string& out, char16_t c) {
  out.push_back(static_cast<char>(0xE0 | (c >> 12)));
  out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
  out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
}

}  // namespace

std::optional<char16_t> emoji_stand_in(char32_t c) {
  for (const auto& block : wide_blocks) {
    if (c >= block.first && c <= block.last) {
      return static_cast<char16_t>(block.first_stand_in + (c - block.first));
    }
  }
  return std::nullopt;
}

GuiText with_emoji(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const auto cp = four_byte_code_point(utf8, i);
    const auto stand_in = cp ? emoji_stand_in(*cp) : std::nullopt;
    if (stand_in) {
      append_three_byte_utf8(out, *stand_in);
      i += 4;
    } else {
      out.push_back(utf8[i++]);
    }
  }
  return GuiText(std::move(out));
}

namespace detail {

std::optional<std::string> reserve_wide_glyphs(
    ImFontAtlas& atlas, const std::string& path, float size,
    const std::vector<std::pair<char32_t, char32_t>>& ranges, WideGlyphs& out) {
  if (atlas.Fonts.empty()) return "there is no font to add its glyphs to";
  std::ifstream in(path, std::ios::binary);
  if (!in) return "cannot read " + path;
  const std::vector<unsigned char> data((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
  stbtt_fontinfo info;
  const int offset = data.empty() ? -1 : stbtt_GetFontOffsetForIndex(data.data(), 0);
  if (offset < 0 || !stbtt_InitFont(&info, data.data(), offset)) return path + " is not a font";
  const float scale = stbtt_ScaleForPixelHeight(&info, size);
  ImFont* font = atlas.Fonts[0];
  for (auto [from, to] : ranges) {
    for (char32_t c = from; c <= to && c <= 0x10FFFF; ++c) {
      const auto stand_in = emoji_stand_in(c);
      const int glyph = stand_in ? stbtt_FindGlyphIndex(&info, static_cast<int>(c)) : 0;
      if (glyph == 0) continue;
      int advance = 0, bearing = 0, x0 = 0, y0 = 0, x1 = 0, y1 = 0;
      stbtt_GetGlyphHMetrics(&info, glyph, &advance, &bearing);
      stbtt_GetGlyphBitmapBox(&info, glyph, scale, scale, &x0, &y0, &x1, &y1);
      PendingGlyph g;
      g.x0 = x0;
      g.y0 = y0;
      g.width = std::max(x1 - x0, 0);
      g.height = std::max(y1 - y0, 0);
      g.alpha.resize(static_cast<std::size_t>(g.width) * static_cast<std::size_t>(g.height));
      if (!g.alpha.empty()) {
        stbtt_MakeGlyphBitmap(&info, g.alpha.data(), g.width, g.height, g.width, scale, scale,
                              glyph);
      }
      g.rect = atlas.AddCustomRectFontGlyph(font, *stand_in, std::max(g.width, 1),
                                            std::max(g.height, 1), std::round(advance * scale),
                                            ImVec2(static_cast<float>(x0), 0.0f));
      out.glyphs.push_back(std::move(g));
    }
  }
  return std::nullopt;
}

void draw_wide_glyphs(ImFontAtlas& atlas, WideGlyphs& glyphs) {
  if (glyphs.glyphs.empty() || atlas.Fonts.empty()) return;
  unsigned char* pixels = nullptr;
  int width = 0, height = 0;
  atlas.GetTexDataAsAlpha8(&pixels, &width, &height);
  if (!pixels) return;
  ImFont* font = atlas.Fonts[0];
  std::unordered_map<unsigned, const PendingGlyph*> by_stand_in;
  for (const auto& g : glyphs.glyphs) {
    const ImFontAtlasCustomRect* r = atlas.GetCustomRectByIndex(g.rect);
    if (!r || !r->IsPacked()) continue;
    for (int y = 0; y < g.height; ++y) {
      std::memcpy(pixels + static_cast<std::size_t>(r->Y + y) * width + r->X,
                  g.alpha.data() + static_cast<std::size_t>(y) * g.width, g.width);
    }
    by_stand_in[r->GlyphID] = &g;
  }
  // Custom glyphs hang from the top of the line; these sit on the baseline like text.
  const float baseline = std::round(font->Ascent);
  for (ImFontGlyph& glyph : font->Glyphs) {
    const auto it = by_stand_in.find(glyph.Codepoint);
    if (it == by_stand_in.end()) continue;
    glyph.Y0 = baseline + static_cast<float>(it->second->y0);
    glyph.Y1 = glyph.Y0 + static_cast<float>(it->second->height);
  }
  glyphs.glyphs.clear();
}

}  // namespace detail
}  // namespace engine::gui
