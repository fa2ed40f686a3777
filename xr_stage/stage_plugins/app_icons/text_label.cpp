#include "xr_stage/stage_plugins/app_icons/text_label.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/text/text.h"
#include "xr_stage/stage_plugins/app_icons/embedded_images.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>
#pragma GCC diagnostic pop

namespace xr_stage::stage_plugins::app_icons {
namespace {

struct PlacedGlyph {
  int glyph = 0;
  double x = 0.0;
};

// Whole pixels that hold `v`: size / (ascender - descender) × (ascender - descender) is `size`
// only up to rounding, which must not add a pixel.
double whole_pixels(double v) { return std::ceil(v - 1e-6); }

std::uint8_t to_byte(float v) {
  return static_cast<std::uint8_t>(std::clamp(std::round(v), 0.0f, 255.0f));
}

// Blends white of coverage `c` over the pixel, straight alpha.
void composite_white(std::uint8_t* px, float c) {
  const float dest_alpha = px[3] / 255.0f;
  const float a = c + (1 - c) * dest_alpha;
  if (a <= 0) return;
  for (int i = 0; i < 3; ++i) px[i] = to_byte((c * 255 + (1 - c) * dest_alpha * px[i]) / a);
  px[3] = to_byte(a * 255);
}

void draw_pill(engine::render::Image& image) {
  const float w = static_cast<float>(image.width), h = static_cast<float>(image.height);
  // A label narrower than its two end radii gets ends that meet.
  const float r = std::min(0.45f * h, w / 2);
  for (std::uint32_t y = 0; y < image.height; ++y) {
    for (std::uint32_t x = 0; x < image.width; ++x) {
      const float cx = x + 0.5f, cy = y + 0.5f;
      const float dx = cx - std::clamp(cx, r, w - r);
      const float dy = cy - h / 2;
      const float coverage = std::clamp(r + 0.5f - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f);
      if (coverage <= 0) continue;
      std::uint8_t* px = &image.data[(std::size_t{y} * image.width + x) * 4];
      px[0] = 16;
      px[1] = 20;
      px[2] = 28;
      px[3] = to_byte(coverage * 0.85f * 255);
    }
  }
}

// Rasterises one glyph at its pen position and composites it into the label.
void draw_label_glyph(engine::render::Image& image, const stbtt_fontinfo& font, int glyph,
                      double scale_d, double x, double pad_x, double baseline) {
  const auto scale = static_cast<float>(scale_d);
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  stbtt_GetGlyphBitmapBox(&font, glyph, scale, scale, &x0, &y0, &x1, &y1);
  const int w = x1 - x0, h = y1 - y0;
  if (w <= 0 || h <= 0) return;
  std::vector<unsigned char> coverage(static_cast<std::size_t>(w) * h);
  stbtt_MakeGlyphBitmap(&font, coverage.data(), w, h, w, scale, scale, glyph);
  for (int gy = 0; gy < h; ++gy) {
    for (int gx = 0; gx < w; ++gx) {
      const float c = coverage[static_cast<std::size_t>(gy) * w + gx] / 255.0f;
      if (c <= 0) continue;
      const long col = std::lround(gx + pad_x + x + x0);
      const long row = std::lround(gy + baseline + y0);
      if (col < 0 || row < 0 || col >= image.width || row >= image.height) continue;
      composite_white(&image.data[(static_cast<std::size_t>(row) * image.width + col) * 4], c);
    }
  }
}

}  // namespace

std::optional<engine::render::Image> draw_text_label(std::string_view text, float size, bool pill) {
  const auto bytes = embedded::label_font();
  stbtt_fontinfo font{};
  if (bytes.empty() ||
      !stbtt_InitFont(&font, bytes.data(), stbtt_GetFontOffsetForIndex(bytes.data(), 0))) {
    return std::nullopt;
  }
  int ascender = 0, descender = 0, line_gap = 0;
  stbtt_GetFontVMetrics(&font, &ascender, &descender, &line_gap);
  if (ascender - descender <= 0 || !(size > 0)) return std::nullopt;
  const double s = static_cast<double>(size) / (ascender - descender);

  std::vector<PlacedGlyph> glyphs;
  double pen = 0.0;
  for (const char32_t c : engine::text::decode_utf8(text)) {
    const int glyph = stbtt_FindGlyphIndex(&font, static_cast<int>(c));
    glyphs.push_back({glyph, pen});
    int advance = 0, bearing = 0;
    stbtt_GetGlyphHMetrics(&font, glyph, &advance, &bearing);
    pen += advance * s;
  }
  if (glyphs.empty() || !(pen > 0)) return std::nullopt;

  const double ascent = ascender * s;
  const double line_height = std::max((ascender - descender) * s, 1.0);
  const double pad_x = pill ? 10.0 : 4.0;
  const double pad_y = pill ? 5.0 : 2.0;
  const double width = std::max(whole_pixels(pen + 2 * pad_x), 2.0);
  const double height = std::max(whole_pixels(line_height + 2 * pad_y), 2.0);
  // A very long text would make an image no GPU takes.
  constexpr auto kMaxSide = static_cast<double>(engine::render::Image::max_side);
  if (width > kMaxSide || height > kMaxSide) return std::nullopt;

  engine::render::Image image;
  image.width = static_cast<std::uint32_t>(width);
  image.height = static_cast<std::uint32_t>(height);
  image.format = engine::render::ImageFormat::Rgba8;
  image.data.assign(image.byte_size(), 0);
  if (pill) draw_pill(image);
  const double baseline = pad_y + ascent;
  for (const auto& g : glyphs) draw_label_glyph(image, font, g.glyph, s, g.x, pad_x, baseline);
  return image;
}

std::optional<std::pair<engine::assets::Handle<engine::render::Image>, glm::vec2>> make_text_label(
    std::string_view text, float size, bool pill,
    engine::assets::Assets<engine::render::Image>& images) {
  auto image = draw_text_label(text, size, pill);
  if (!image) return std::nullopt;
  const glm::vec2 extent(static_cast<float>(image->width), static_cast<float>(image->height));
  return std::pair{images.add(std::move(*image)), extent};
}

}  // namespace xr_stage::stage_plugins::app_icons
