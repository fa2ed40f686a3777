#pragma once
// TrueType text: fonts as assets (stb_truetype), glyph atlases per font and pixel size kept in an
// R8 image that the render layer samples, and the layout of a string into positioned glyph
// quads. The UI layer draws these; nothing here touches the GPU.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>
#include <tl/expected.hpp>

#include "engine/app/app.h"
#include "engine/assets/assets.h"
#include "engine/render/image.h"

namespace engine::text {

/// A font that could not be read, with its display text.
struct TextError {
  enum class Kind { Unreadable, NotAFont };
  Kind kind;
  std::string text;
};

/// One TrueType font (the first face of the file).
class Font {
 public:
  static tl::expected<Font, TextError> from_bytes(std::vector<std::uint8_t> bytes);
  static tl::expected<Font, TextError> load(const std::filesystem::path& path);

  /// Ascent, descent (negative) and line gap at `size` pixels.
  struct Metrics {
    float ascent = 0;
    float descent = 0;
    float line_gap = 0;
    float line_height() const { return ascent - descent + line_gap; }
  };
  Metrics metrics(float size) const;

  struct Impl;
  const Impl& impl() const { return *impl_; }

 private:
  std::shared_ptr<const Impl> impl_;
};

/// The font of text that names none: DejaVu Sans.
inline constexpr std::string_view default_font_path =
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

/// The app's default font (a resource; empty when the file could not be read).
struct DefaultFont {
  assets::Handle<Font> font;
};

/// One glyph placed by the layout: pixels from the top-left of the text block, and its place in
/// the atlas image.
struct PositionedGlyph {
  glm::vec2 min{0.0f};
  glm::vec2 max{0.0f};
  glm::vec4 uv{0.0f};  // u0, v0, u1, v1
};

/// A laid-out string.
struct TextLayout {
  std::vector<PositionedGlyph> glyphs;
  glm::vec2 size{0.0f};  // of the whole block, pixels
  assets::Handle<render::Image> atlas;
};

/// Glyph atlases of every font and size in use (a resource). Glyphs are rasterised on first use;
/// the atlas image is modified then, so the render layer uploads it again.
class FontAtlases {
 public:
  FontAtlases();
  ~FontAtlases();
  FontAtlases(FontAtlases&&) noexcept;
  FontAtlases& operator=(FontAtlases&&) noexcept;

  /// Lays out UTF-8 `text` at `size` pixels: '\n' breaks lines; with `max_width` words wrap.
  /// Invalid UTF-8 shows U+FFFD. Adds missing glyphs to the atlas in `images`.
  TextLayout layout(const Font& font, assets::AssetId<Font> font_id, std::string_view text,
                    float size, std::optional<float> max_width,
                    assets::Assets<render::Image>& images);

 private:
  struct Atlas;
  std::unordered_map<std::uint64_t, std::unique_ptr<Atlas>> atlases_;
};

/// Decodes UTF-8, replacing every invalid sequence by U+FFFD.
std::u32string decode_utf8(std::string_view text);

/// Registers fonts, the atlases and the default font.
class TextPlugin : public app::Plugin {
 public:
  void build(app::App& app) override;
};

}  // namespace engine::text
