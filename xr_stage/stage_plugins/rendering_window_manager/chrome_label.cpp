#include "xr_stage/stage_plugins/rendering_window_manager/chrome_label.h"

#include <algorithm>
#include <cmath>

#include "engine/text/text.h"

namespace xr_stage::stage_plugins::rendering_window_manager {
namespace {

using engine::assets::Assets;
using engine::render::Image;

// Labels are laid out at twice their point size so that they stay sharp on a near panel.
constexpr float kOversample = 2.0f;

// The pixels the glyphs cover, with one pixel of margin: a label is centred on its ink, so
// that "..." sits in the middle of the bar rather than on a baseline.
struct Ink {
  int x0 = 0, y0 = 0, width = 1, height = 1;
};
Ink ink_of(const engine::text::TextLayout& layout) {
  float x0 = layout.glyphs.front().min.x, y0 = layout.glyphs.front().min.y;
  float x1 = layout.glyphs.front().max.x, y1 = layout.glyphs.front().max.y;
  for (const auto& g : layout.glyphs) {
    x0 = std::min(x0, g.min.x);
    y0 = std::min(y0, g.min.y);
    x1 = std::max(x1, g.max.x);
    y1 = std::max(y1, g.max.y);
  }
  Ink ink;
  ink.x0 = static_cast<int>(std::floor(x0)) - 1;
  ink.y0 = static_cast<int>(std::floor(y0)) - 1;
  ink.width = static_cast<int>(std::ceil(x1)) + 1 - ink.x0;
  ink.height = static_cast<int>(std::ceil(y1)) + 1 - ink.y0;
  return ink;
}

// Copies the glyphs' coverage out of the atlas into an image tinted with the label's colour.
Image rasterise(const engine::text::TextLayout& layout, const Ink& ink, const Image& atlas,
                engine::render::Color colour) {
  Image img;
  img.width = static_cast<std::uint32_t>(ink.width);
  img.height = static_cast<std::uint32_t>(ink.height);
  img.format = engine::render::ImageFormat::Rgba8;
  img.data.assign(img.byte_size(), 0);
  for (std::size_t i = 0; i < img.data.size(); i += 4) {
    img.data[i] = static_cast<std::uint8_t>(std::lround(colour.r * 255));
    img.data[i + 1] = static_cast<std::uint8_t>(std::lround(colour.g * 255));
    img.data[i + 2] = static_cast<std::uint8_t>(std::lround(colour.b * 255));
  }
  for (const auto& g : layout.glyphs) {
    const int ax = static_cast<int>(std::lround(g.uv[0] * static_cast<float>(atlas.width)));
    const int ay = static_cast<int>(std::lround(g.uv[1] * static_cast<float>(atlas.height)));
    const int x0 = static_cast<int>(std::lround(g.min.x)) - ink.x0;
    const int y0 = static_cast<int>(std::lround(g.min.y)) - ink.y0;
    const int w = static_cast<int>(std::lround(g.max.x - g.min.x));
    const int h = static_cast<int>(std::lround(g.max.y - g.min.y));
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const int tx = x0 + x, ty = y0 + y, sx = ax + x, sy = ay + y;
        if (tx < 0 || ty < 0 || tx >= static_cast<int>(img.width) ||
            ty >= static_cast<int>(img.height))
          continue;
        if (sx < 0 || sy < 0 || sx >= static_cast<int>(atlas.width) ||
            sy >= static_cast<int>(atlas.height))
          continue;
        const float coverage = atlas.data[static_cast<std::size_t>(sy) * atlas.width + sx] / 255.0f;
        auto& a = img.data[(static_cast<std::size_t>(ty) * img.width + tx) * 4 + 3];
        a = std::max(a, static_cast<std::uint8_t>(std::lround(coverage * colour.a * 255)));
      }
    }
  }
  return img;
}

}  // namespace

std::optional<ChromeLabelQuad> chrome_label_quad(engine::ecs::World& world,
                                                 const ChromeLabel& label) {
  const auto* font = world.get_resource<engine::text::DefaultFont>();
  const auto* fonts = world.get_resource<Assets<engine::text::Font>>();
  auto* atlases = world.get_resource_mut<engine::text::FontAtlases>();
  auto* images = world.get_resource_mut<Assets<Image>>();
  auto* meshes = world.get_resource_mut<Assets<engine::mesh::Mesh>>();
  if (!font || !fonts || !atlases || !images || !meshes) return std::nullopt;
  const auto* face = fonts->get(font->font);
  if (!face) return std::nullopt;
  const float pixels = label.font_size * kOversample;
  const auto layout =
      atlases->layout(*face, font->font.id(), label.text, pixels, std::nullopt, *images);
  const Image* atlas = images->get(layout.atlas);
  if (layout.glyphs.empty() || !atlas || atlas->format != engine::render::ImageFormat::R8)
    return std::nullopt;
  const Ink ink = ink_of(layout);
  ChromeLabelQuad out;
  out.image = images->add(rasterise(layout, ink, *atlas, label.color));
  const float per_pixel = kChromePoint * label.font_size / pixels;
  out.mesh = meshes->add(engine::mesh::rectangle(static_cast<float>(ink.width) * per_pixel,
                                                 static_cast<float>(ink.height) * per_pixel));
  return out;
}

}  // namespace xr_stage::stage_plugins::rendering_window_manager
