#include "xr_stage/stage_plugins/app_icons/web_app_icon.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "shared/test_support/png_file.h"

namespace xr_stage::stage_plugins::app_icons {
namespace {

using Images = engine::assets::Assets<engine::render::Image>;

data::WebAppDefinition app(std::string id, std::string title, std::string icon_label = "",
                           glm::vec3 colour = {0.2f, 0.4f, 0.6f}) {
  return {std::move(id), std::move(title), "https://example.org", std::move(icon_label), colour};
}

std::array<std::uint8_t, 4> pixel(const engine::render::Image& img, int x, int y) {
  const auto* p = &img.data[(static_cast<std::size_t>(y) * img.width + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

TEST(WebAppIcon, well_known_ids_have_built_in_images_matched_exactly) {
  Images images;
  // A sheet of all of them, six a row, for a person to look at.
  std::vector<std::uint8_t> sheet(std::size_t{6 * 256} * 3 * 256 * 4, 0);
  int at = 0;
  for (const char* id :
       {"youtube", "twitch", "google", "maps", "google_maps", "chatgpt", "claude", "github",
        "notion", "figma", "x", "twitter", "discord", "reddit", "spotify", "netflix", "edit"}) {
    const auto icon = builtin_app_icon(id, images);
    ASSERT_TRUE(icon) << id;
    const auto* image = images.get(icon->id());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 256u);
    EXPECT_EQ(image->height, 256u);
    EXPECT_EQ(pixel(*image, 0, 0)[3], 0) << id;  // round, on a transparent square
    EXPECT_EQ(pixel(*image, 128, 20)[3], 255) << id;
    for (int y = 0; y < 256; ++y) {
      std::copy_n(&image->data[std::size_t(y) * 256 * 4], 256 * 4,
                  &sheet[((std::size_t(at / 6) * 256 + y) * 6 * 256 + (at % 6) * 256) * 4]);
    }
    ++at;
  }
  test_support::save_png(test_support::screenshot_path("web_app_builtin_icons.png"), 6 * 256,
                         3 * 256, sheet);
  EXPECT_EQ(builtin_app_icon("YouTube", images), std::nullopt);
  EXPECT_EQ(builtin_app_icon("mastodon", images), std::nullopt);
  // The two maps ids share one drawing.
  const auto* maps = images.get(builtin_app_icon("maps", images)->id());
  const auto* google_maps = images.get(builtin_app_icon("google_maps", images)->id());
  EXPECT_EQ(maps->data, google_maps->data);
  // A capitalised id gets a badge instead.
  const auto badge = make_web_app_icon(app("Youtube", "Youtube"), images);
  ASSERT_TRUE(badge);
  EXPECT_EQ(pixel(*images.get(badge->id()), 128, 5)[3], 0);  // a disc of radius 121
}

TEST(WebAppIcon, the_badge_takes_the_first_letter_or_digit) {
  struct Case {
    const char* title;
    const char* icon_label;
    char32_t character;
  };
  const Case cases[] = {
      {"3D Viewer", "", U'3'},
      {"   mail", "", U'M'},
      {"\xF0\x9F\x98\x80", "", U'?'},  // an emoji only
      {"!!!", "tube", U'T'},
      {"\xC3\x89"
       "cole",
       "", U'\u00C9'},  // an accented capital stops the scan
      {"", "", U'?'},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(badge_character(app("own", c.title, c.icon_label)), c.character) << c.title;
  }
  // É has no glyph image: it shows the question mark's, as the emoji does.
  const auto accented = draw_web_app_badge(app("own",
                                               "\xC3\x89"
                                               "cole"));
  const auto emoji = draw_web_app_badge(app("own", "\xF0\x9F\x98\x80"));
  const auto three = draw_web_app_badge(app("own", "3D"));
  ASSERT_TRUE(accented && emoji && three);
  EXPECT_EQ(accented->data, emoji->data);
  EXPECT_NE(three->data, emoji->data);
  test_support::save_png(test_support::screenshot_path("web_app_badge_3.png"), 256, 256,
                         three->data);
}

TEST(WebAppIcon, the_badge_is_a_disc_of_the_clamped_accent_colour_with_a_soft_edge) {
  const auto badge = draw_web_app_badge(app("own", "?", "", {1.5f, -0.2f, 0.5f}));
  ASSERT_TRUE(badge);
  // Inside the disc, away from the question mark.
  EXPECT_EQ(pixel(*badge, 128, 15), (std::array<std::uint8_t, 4>{255, 0, 127, 255}));
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 256; ++x) {
      const double d = std::hypot(x + 0.5 - 128, y + 0.5 - 128);
      const auto a = pixel(*badge, x, y)[3];
      if (d > 121) {
        ASSERT_EQ(a, 0) << x << "," << y;
      }
      if (d <= 119) {
        ASSERT_EQ(a, 255) << x << "," << y;
      }
      if (d > 119 && d <= 121) {
        ASSERT_EQ(a, std::lround((121 - d) * 0.5 * 255)) << x << "," << y;
      }
    }
  }
  // Pixel (247, 127) lies 119.5 out: alpha round(0.75 × 255); at 120 it would be 128.
  EXPECT_EQ(pixel(*badge, 247, 127)[3], 191);
}

}  // namespace
}  // namespace xr_stage::stage_plugins::app_icons
