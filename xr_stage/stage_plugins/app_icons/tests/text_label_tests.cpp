#include "xr_stage/stage_plugins/app_icons/text_label.h"

#include <gtest/gtest.h>

#include "shared/test_support/png_file.h"

namespace xr_stage::stage_plugins::app_icons {
namespace {

std::array<std::uint8_t, 4> pixel(const engine::render::Image& img, std::uint32_t x,
                                  std::uint32_t y) {
  const auto* p = &img.data[(std::size_t{y} * img.width + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

TEST(TextLabel, sizes_follow_the_fonts_advances_and_the_margins) {
  struct Case {
    const char* text;
    float size;
    bool pill;
    std::uint32_t width, height;
  };
  // Roboto Light spans 2400 units from ascender to descender: at 20 pixels "Edit" advances
  // 28.9 pixels, and the font's height is the 20 pixels.
  const Case cases[] = {
      {"Edit", 20, true, 49, 30},
      {"Edit", 20, false, 37, 24},
      {"Page 1 / 2", 18, true, 89, 28},
  };
  for (const auto& c : cases) {
    const auto label = draw_text_label(c.text, c.size, c.pill);
    ASSERT_TRUE(label) << c.text;
    EXPECT_EQ(label->width, c.width) << c.text << " " << c.pill;
    EXPECT_EQ(label->height, c.height) << c.text << " " << c.pill;
    EXPECT_EQ(label->data.size(), std::size_t{c.width} * c.height * 4);
  }
  engine::assets::Assets<engine::render::Image> images;
  const auto made = make_text_label("Edit", 20, true, images);
  ASSERT_TRUE(made);
  EXPECT_EQ(made->second, glm::vec2(49.0f, 30.0f));
  EXPECT_NE(images.get(made->first.id()), nullptr);
}

TEST(TextLabel, the_pill_is_a_dark_stadium_with_white_text_on_it) {
  const auto label = draw_text_label("Edit", 20, true);
  ASSERT_TRUE(label);
  // r = 13.5 and the centre line at y = 15: the pill is 27 high and starts 1.5 below the top.
  EXPECT_EQ(pixel(*label, 24, 0)[3], 0);
  EXPECT_EQ(pixel(*label, 24, 1), (std::array<std::uint8_t, 4>{16, 20, 28, 108}));
  EXPECT_EQ(pixel(*label, 0, 0)[3], 0);   // a corner
  EXPECT_EQ(pixel(*label, 3, 27)[3], 0);  // outside the rounded end
  EXPECT_EQ(pixel(*label, 13, 25), (std::array<std::uint8_t, 4>{16, 20, 28, 217}));  // inside
  // The text blends white into the pill: somewhere the letters are nearly white.
  int bright = 0;
  for (std::uint32_t y = 0; y < label->height; ++y) {
    for (std::uint32_t x = 0; x < label->width; ++x) bright += pixel(*label, x, y)[0] > 200;
  }
  EXPECT_GT(bright, 20);
  test_support::save_png(test_support::screenshot_path("text_label_edit.png"), label->width,
                         label->height, label->data);
}

TEST(TextLabel, text_without_glyphs_gives_no_label_or_a_bare_one) {
  EXPECT_EQ(draw_text_label("", 20, true), std::nullopt);
  const auto spaces = draw_text_label("   ", 20, false);
  ASSERT_TRUE(spaces);
  for (std::size_t i = 3; i < spaces->data.size(); i += 4) ASSERT_EQ(spaces->data[i], 0);
  const auto bare_pill = draw_text_label("   ", 20, true);
  ASSERT_TRUE(bare_pill);
  for (std::uint32_t x = 0; x < bare_pill->width; ++x) {
    ASSERT_LE(pixel(*bare_pill, x, bare_pill->height / 2)[0], 16);  // no white
  }
  // One narrow character: the ends of the pill meet, and nothing is drawn outside the image.
  const auto narrow = draw_text_label("i", 20, true);
  ASSERT_TRUE(narrow);
  EXPECT_LT(narrow->width, narrow->height);
  EXPECT_GT(pixel(*narrow, narrow->width / 2, narrow->height / 2)[3], 200);
}

TEST(TextLabel, a_character_the_font_lacks_draws_its_missing_glyph_box) {
  // Roboto Light's glyph 0 advances, so a label of missing characters still has a width.
  const auto missing = draw_text_label("\uE000\uE001", 20, false);
  ASSERT_TRUE(missing);
  EXPECT_GT(missing->width, 8u + 10u);
  int drawn = 0;
  for (std::size_t i = 3; i < missing->data.size(); i += 4) drawn += missing->data[i] > 0;
  EXPECT_GT(drawn, 0);
}

TEST(TextLabel, a_label_wider_than_any_image_gives_none) {
  EXPECT_EQ(draw_text_label(std::string(4000, 'W'), 40, false), std::nullopt);
  EXPECT_TRUE(draw_text_label(std::string(100, 'W'), 40, false));
}

}  // namespace
}  // namespace xr_stage::stage_plugins::app_icons
