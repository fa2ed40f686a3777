#include <optional>

#include <gtest/gtest.h>

#include "engine/text/text.h"

namespace engine::text {
namespace {

TEST(Utf8, invalid_sequences_become_replacement_characters) {
  struct Case {
    std::string_view bytes;
    std::u32string expected;
  };
  const Case cases[] = {
      {"A\xc3\xa9z", U"A\u00e9z"},                        // two-byte é
      {"\xe2\x8c\xa8", U"\u2328"},                        // three-byte keyboard symbol
      {"\xf0\x9f\x91\x93", U"\U0001F453"},                // four-byte glasses
      {"\xc3", U"\uFFFD"},                                // cut short at the end
      {"\xc3(", U"\uFFFD("},                              // continuation byte missing
      {"\xc0\xaf", U"\uFFFD\uFFFD"},                      // overlong slash
      {"\xed\xa0\x80", U"\uFFFD\uFFFD\uFFFD"},            // a surrogate
      {"\xf4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},  // past U+10FFFF
      {"\x80x", U"\uFFFDx"},                              // stray continuation byte
  };
  for (const auto& c : cases) EXPECT_EQ(decode_utf8(c.bytes), c.expected) << c.bytes;
}

TEST(Fonts, unreadable_files_and_non_fonts_are_refused) {
  auto missing = Font::load("/nonexistent/font.ttf");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind, TextError::Kind::Unreadable);
  for (auto bytes : {std::vector<std::uint8_t>{}, std::vector<std::uint8_t>(64, 0x41)}) {
    auto junk = Font::from_bytes(bytes);
    ASSERT_FALSE(junk);
    EXPECT_EQ(junk.error().kind, TextError::Kind::NotAFont);
  }
}

class TextLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto f = Font::load(std::string(default_font_path));
    ASSERT_TRUE(f) << f.error().text;
    font_.emplace(std::move(*f));
  }
  TextLayout lay(std::string_view text, float size, std::optional<float> width = {}) {
    return atlases_.layout(*font_, {1}, text, size, width, images_);
  }
  std::optional<Font> font_;  // loaded in SetUp
  FontAtlases atlases_;
  assets::Assets<render::Image> images_;
};

TEST_F(TextLayoutTest, lines_break_at_newlines_and_wrap_at_words_within_the_width) {
  const TextLayout one = lay("Loading Loading", 20);
  const float line = font_->metrics(20).line_height();
  EXPECT_NEAR(one.size.y, std::round(line), 1.0f);
  EXPECT_EQ(one.glyphs.size(), 14u);  // the space has no bitmap

  const TextLayout two = lay("Loading\nLoading", 20);
  EXPECT_EQ(two.size.y, 2 * one.size.y);
  EXPECT_LT(two.size.x, one.size.x);

  const TextLayout wrapped = lay("Loading Loading", 20, two.size.x + 1);
  EXPECT_EQ(wrapped.size, two.size);
  // A single word longer than the width stays on its line.
  EXPECT_EQ(lay("Loading", 20, 5.0f).size.y, one.size.y);
  // The second line's glyphs start again at the left edge, below the first.
  EXPECT_LT(wrapped.glyphs[7].min.x, 5.0f);
  EXPECT_GT(wrapped.glyphs[7].min.y, wrapped.glyphs[0].max.y - 2);
}

TEST_F(TextLayoutTest, atlas_grows_and_keeps_earlier_glyphs_in_place) {
  const TextLayout first = lay("A", 64);
  const render::Image* atlas = images_.get(first.atlas);
  ASSERT_TRUE(atlas);
  EXPECT_EQ(atlas->format, render::ImageFormat::R8);
  const std::uint32_t height = atlas->height;
  const glm::vec4 uv = first.glyphs[0].uv;
  const auto px = [&](float u, float v) {
    const render::Image* img = images_.get(first.atlas);
    return img->data[static_cast<std::size_t>(v * img->height) * img->width +
                     static_cast<std::size_t>(u * img->width)];
  };
  // The glyph's ink is in the atlas where its uv says.
  int ink = 0;
  for (float v = uv[1]; v < uv[3]; v += 1.0f / height) {
    for (float u = uv[0]; u < uv[2]; u += 1.0f / atlas->width) ink += px(u, v) > 128;
  }
  EXPECT_GT(ink, 50);

  // Many large glyphs: the atlas doubles its height.
  std::string many;
  for (char c = '!'; c <= '~'; ++c) many.push_back(c);
  lay(many, 64);
  EXPECT_GT(images_.get(first.atlas)->height, height);
  const TextLayout again = lay("A", 64);
  // Same pixels, now a smaller share of the taller atlas.
  EXPECT_FLOAT_EQ(again.glyphs[0].uv[0], uv[0]);
  EXPECT_NEAR(again.glyphs[0].uv[1] * images_.get(first.atlas)->height, uv[1] * height, 1e-3);
  // Sizes are kept apart, each in its own atlas; absurd sizes are bounded.
  EXPECT_NE(lay("A", 12).atlas.id(), first.atlas.id());
  EXPECT_LE(lay("A", 1e9f).size.y, 1000.0f);
  EXPECT_GT(lay("A", std::nanf("")).size.y, 0.0f);
}

}  // namespace
}  // namespace engine::text
