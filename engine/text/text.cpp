#include "engine/text/text.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include <fmt/format.h>

#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>

#include "engine/ecs/log.h"

namespace engine::text {

struct Font::Impl {
  std::vector<std::uint8_t> bytes;
  stbtt_fontinfo info{};
};

namespace {

constexpr std::uint32_t atlas_width = 512;
constexpr std::uint32_t atlas_max_height = 4096;
constexpr float min_size = 1.0f, max_size = 512.0f;
constexpr char32_t replacement = 0xFFFD;

std::shared_ptr<spdlog::logger> logger() { return ecs::module_logger("engine::text"); }

}  // namespace

std::u32string decode_utf8(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    int len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    if (len == 0 || i + len > text.size()) {
      out.push_back(replacement);
      ++i;
      continue;
    }
    char32_t cp = len == 1 ? b : b & (0x7F >> len);
    bool ok = true;
    for (int k = 1; k < len; ++k) {
      const auto c = static_cast<unsigned char>(text[i + k]);
      if ((c & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (c & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not characters.
    static constexpr char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (!ok || cp < least[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      out.push_back(replacement);
      ++i;
      continue;
    }
    out.push_back(cp);
    i += len;
  }
  return out;
}

tl::expected<Font, TextError> Font::from_bytes(std::vector<std::uint8_t> bytes) {
  auto impl = std::make_shared<Impl>();
  impl->bytes = std::move(bytes);
  const int offset =
      impl->bytes.size() >= 12 ? stbtt_GetFontOffsetForIndex(impl->bytes.data(), 0) : -1;
  if (offset < 0 || !stbtt_InitFont(&impl->info, impl->bytes.data(), offset)) {
    return tl::unexpected(TextError{TextError::Kind::NotAFont, "the data is not a TrueType font"});
  }
  Font f;
  f.impl_ = std::move(impl);
  return f;
}

tl::expected<Font, TextError> Font::load(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return tl::unexpected(
        TextError{TextError::Kind::Unreadable, fmt::format("cannot read {}", path.string())});
  }
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  return from_bytes(std::move(bytes));
}

Font::Metrics Font::metrics(float size) const {
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&impl_->info, &ascent, &descent, &gap);
  const float scale = stbtt_ScaleForPixelHeight(&impl_->info, size);
  return {ascent * scale, descent * scale, gap * scale};
}

// Glyphs of one font at one pixel size, packed in rows ("shelves") into an R8 image.
struct FontAtlases::Atlas {
  struct Glyph {
    glm::ivec2 at{0};     // top-left in the atlas
    glm::ivec2 size{0};   // bitmap size
    glm::vec2 offset{0};  // bitmap top-left from the pen on the baseline
    float advance = 0;
  };
  assets::Handle<render::Image> image;
  std::uint32_t height = 0;
  glm::ivec2 pen{1, 1};
  int shelf = 0;
  std::unordered_map<char32_t, Glyph> glyphs;

  const Glyph& glyph(const stbtt_fontinfo& info, float scale, char32_t cp,
                     assets::Assets<render::Image>& images) {
    if (auto it = glyphs.find(cp); it != glyphs.end()) return it->second;
    Glyph g;
    int advance = 0, bearing = 0;
    stbtt_GetCodepointHMetrics(&info, static_cast<int>(cp), &advance, &bearing);
    g.advance = advance * scale;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetCodepointBitmapBox(&info, static_cast<int>(cp), scale, scale, &x0, &y0, &x1, &y1);
    g.size = {std::max(x1 - x0, 0), std::max(y1 - y0, 0)};
    g.offset = {static_cast<float>(x0), static_cast<float>(y0)};
    if (g.size.x > 0 && g.size.y > 0 && g.size.x < static_cast<int>(atlas_width) - 2) {
      if (pen.x + g.size.x + 1 > static_cast<int>(atlas_width)) {
        pen = {1, pen.y + shelf + 1};
        shelf = 0;
      }
      render::Image* img = images.get_mut(image);
      while (img && pen.y + g.size.y + 1 > static_cast<int>(height) && height < atlas_max_height) {
        height *= 2;  // rows keep their place, so earlier glyphs stay valid
        img->height = height;
        img->data.resize(std::size_t{atlas_width} * height, 0);
      }
      if (img && pen.y + g.size.y + 1 <= static_cast<int>(height)) {
        g.at = pen;
        stbtt_MakeCodepointBitmap(&info, img->data.data() + pen.y * atlas_width + pen.x, g.size.x,
                                  g.size.y, atlas_width, scale, scale, static_cast<int>(cp));
        pen.x += g.size.x + 1;
        shelf = std::max(shelf, g.size.y);
      } else {
        g.size = {0, 0};  // the atlas is full: the glyph takes its room but shows nothing
      }
    }
    return glyphs.emplace(cp, g).first->second;
  }
};

FontAtlases::FontAtlases() = default;
FontAtlases::~FontAtlases() = default;
FontAtlases::FontAtlases(FontAtlases&&) noexcept = default;
FontAtlases& FontAtlases::operator=(FontAtlases&&) noexcept = default;

TextLayout FontAtlases::layout(const Font& font, assets::AssetId<Font> font_id,
                               std::string_view text, float size, std::optional<float> max_width,
                               assets::Assets<render::Image>& images) {
  if (!(size >= min_size)) size = min_size;  // NaN too
  size = std::min(std::round(size), max_size);
  const std::uint64_t key = (font_id.value << 10) | static_cast<std::uint64_t>(size);
  auto& slot = atlases_[key];
  if (!slot || !images.get(slot->image)) {
    slot = std::make_unique<Atlas>();
    slot->height = 128;
    render::Image img;
    img.width = atlas_width;
    img.height = slot->height;
    img.format = render::ImageFormat::R8;
    img.data.assign(std::size_t{atlas_width} * slot->height, 0);
    slot->image = images.add(std::move(img));
  }
  Atlas& atlas = *slot;
  const stbtt_fontinfo& info = font.impl().info;
  const float scale = stbtt_ScaleForPixelHeight(&info, size);
  const Font::Metrics m = font.metrics(size);
  const float line = std::round(m.line_height());
  const float ascent = std::round(m.ascent);

  TextLayout out;
  out.atlas = atlas.image;
  const std::u32string cps = decode_utf8(text);
  // The pen, and the line's width up to its last glyph that is not a space (trailing spaces of a
  // line take no room).
  float pen_x = 0, line_width = 0, width = 0;
  int lines = 1;
  std::size_t i = 0;
  const auto advance_of = [&](std::size_t from, std::size_t to) {
    float w = 0;
    for (std::size_t k = from; k < to; ++k) w += atlas.glyph(info, scale, cps[k], images).advance;
    return w;
  };
  const auto new_line = [&] {
    width = std::max(width, line_width);
    pen_x = line_width = 0;
    ++lines;
  };
  while (i < cps.size()) {
    if (cps[i] == U'\n') {
      new_line();
      ++i;
      continue;
    }
    // One word with the spaces after it.
    std::size_t word_end = i;
    while (word_end < cps.size() && cps[word_end] != U' ' && cps[word_end] != U'\n') ++word_end;
    const float word = advance_of(i, word_end);
    if (max_width && pen_x > 0 && pen_x + word > *max_width) new_line();
    std::size_t end = word_end;
    while (end < cps.size() && cps[end] == U' ') ++end;
    const float baseline = static_cast<float>(lines - 1) * line + ascent;
    for (std::size_t k = i; k < end; ++k) {
      const auto& g = atlas.glyph(info, scale, cps[k], images);
      if (k > i) {
        pen_x += scale * static_cast<float>(stbtt_GetCodepointKernAdvance(
                             &info, static_cast<int>(cps[k - 1]), static_cast<int>(cps[k])));
      }
      if (g.size.x > 0) {
        PositionedGlyph p;
        p.min = {std::round(pen_x + g.offset.x), baseline + g.offset.y};
        p.max = p.min + glm::vec2(g.size);
        p.uv = {static_cast<float>(g.at.x) / atlas_width, static_cast<float>(g.at.y),
                static_cast<float>(g.at.x + g.size.x) / atlas_width,
                static_cast<float>(g.at.y + g.size.y)};
        out.glyphs.push_back(p);
      }
      pen_x += g.advance;
      if (k < word_end) line_width = pen_x;
    }
    i = end;
  }
  width = std::max(width, line_width);
  out.size = {std::ceil(width), static_cast<float>(lines) * line};
  // Rows to v only now: the atlas may have grown while this text was laid out.
  for (auto& g : out.glyphs) {
    g.uv[1] /= static_cast<float>(atlas.height);
    g.uv[3] /= static_cast<float>(atlas.height);
  }
  return out;
}

void TextPlugin::build(app::App& app) {
  assets::init_asset<Font>(app);
  assets::init_asset<render::Image>(app);
  app.init_resource<FontAtlases>();
  if (app.world().has_resource<DefaultFont>()) return;
  DefaultFont d;
  if (auto font = Font::load(std::string(default_font_path))) {
    d.font = app.world().resource_mut<assets::Assets<Font>>().add(std::move(*font));
  } else {
    logger()->warn("no default font: {}", font.error().text);
  }
  app.insert_resource(std::move(d));
}

}  // namespace engine::text
