#include "xr_stage/stage_plugins/app_icons/web_app_icon.h"

#include <clocale>
#include <cmath>
#include <cwctype>

#include <locale.h>

#include "engine/text/text.h"
#include "shared/icon_cache/icon_cache.h"
#include "xr_stage/stage_plugins/app_icons/embedded_images.h"

namespace xr_stage::stage_plugins::app_icons {
namespace {

constexpr std::uint32_t kSide = 256;

// Web-app id → the drawing that stands for it.
constexpr std::pair<std::string_view, std::string_view> kBuiltinIcons[] = {
    {"youtube", "video"},    {"twitch", "stream"}, {"google", "search"}, {"maps", "maps"},
    {"google_maps", "maps"}, {"chatgpt", "chat"},  {"claude", "spark"},  {"github", "code"},
    {"notion", "notes"},     {"figma", "design"},  {"x", "cross"},       {"twitter", "cross"},
    {"discord", "voice"},    {"reddit", "forum"},  {"spotify", "music"}, {"netflix", "movies"},
    {"edit", "edit"}};

bool is_alphanumeric(char32_t c) {
  // Letters and digits of every script, as the C library's Unicode tables know them.
  static const locale_t unicode = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  if (c < 0x80 || unicode == static_cast<locale_t>(0)) {
    return (c >= U'0' && c <= U'9') || (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
  }
  return iswalnum_l(static_cast<wint_t>(c), unicode) != 0;
}

std::optional<char32_t> first_alphanumeric(std::string_view text) {
  for (const char32_t c : engine::text::decode_utf8(text)) {
    if (is_alphanumeric(c)) return c;
  }
  return std::nullopt;
}

std::optional<engine::render::Image> decode(std::span<const unsigned char> png) {
  auto pixels = icon_cache::decode_icon(png);
  if (!pixels) return std::nullopt;
  engine::render::Image image;
  image.width = pixels->width;
  image.height = pixels->height;
  image.data = std::move(pixels->rgba);
  return image;
}

std::uint8_t accent(float c) {
  return static_cast<std::uint8_t>(std::clamp(std::clamp(c, 0.0f, 1.0f) * 255.0f, 0.0f, 255.0f));
}

}  // namespace

std::optional<engine::assets::Handle<engine::render::Image>> builtin_app_icon(
    std::string_view id, engine::assets::Assets<engine::render::Image>& images) {
  for (const auto& [app_id, key] : kBuiltinIcons) {
    if (app_id != id) continue;
    auto image = decode(embedded::icon_png(key));
    if (!image) return std::nullopt;
    return images.add(std::move(*image));
  }
  return std::nullopt;
}

char32_t badge_character(const data::WebAppDefinition& app) {
  char32_t c =
      first_alphanumeric(app.title).value_or(first_alphanumeric(app.icon_label).value_or(U'?'));
  if (c >= U'a' && c <= U'z') c = c - U'a' + U'A';
  return c;
}

std::optional<engine::render::Image> draw_web_app_badge(const data::WebAppDefinition& app) {
  const char32_t c = badge_character(app);
  const bool has_glyph = (c >= U'0' && c <= U'9') || (c >= U'A' && c <= U'Z');
  const auto glyph = decode(embedded::glyph_png(has_glyph ? static_cast<char>(c) : '?'));
  if (!glyph) return std::nullopt;
  const float rgb[3] = {static_cast<float>(accent(app.color_rgb[0])),
                        static_cast<float>(accent(app.color_rgb[1])),
                        static_cast<float>(accent(app.color_rgb[2]))};
  engine::render::Image image;
  image.width = image.height = kSide;
  image.data.assign(image.byte_size(), 0);
  for (std::uint32_t o = 0; o < kSide; ++o) {
    for (std::uint32_t j = 0; j < kSide; ++j) {
      const float d = std::hypot(j + 0.5f - 128.0f, o + 0.5f - 128.0f);
      if (d > 121.0f) continue;
      const float a = d <= 119.0f ? 1.0f : std::clamp((121.0f - d) * 0.5f, 0.0f, 1.0f);
      if (a <= 0) continue;
      const std::size_t at = (std::size_t{o} * kSide + j) * 4;
      const float g = at + 3 < glyph->data.size() ? glyph->data[at + 3] / 255.0f : 0.0f;
      for (int i = 0; i < 3; ++i) {
        image.data[at + i] = static_cast<std::uint8_t>(
            std::clamp(std::round((1 - g) * rgb[i] + g * 255.0f), 0.0f, 255.0f));
      }
      image.data[at + 3] =
          static_cast<std::uint8_t>(std::clamp(std::round(a * 255.0f), 0.0f, 255.0f));
    }
  }
  return image;
}

std::optional<engine::assets::Handle<engine::render::Image>> make_web_app_icon(
    const data::WebAppDefinition& app, engine::assets::Assets<engine::render::Image>& images) {
  if (auto builtin = builtin_app_icon(app.id, images)) return builtin;
  auto badge = draw_web_app_badge(app);
  if (!badge) return std::nullopt;
  return images.add(std::move(*badge));
}

}  // namespace xr_stage::stage_plugins::app_icons
