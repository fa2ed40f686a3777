#include "xr_stage/stage_plugins/app_icons/chrome_icon.h"

#include <gtest/gtest.h>

namespace xr_stage::stage_plugins::app_icons {
namespace {

std::uint8_t alpha(const engine::render::Image& img, int x, int y) {
  return img.data[(y * 64 + x) * 4 + 3];
}

TEST(ChromeIcon, draws_white_strokes_on_transparent_ground) {
  const auto close = make_chrome_icon(ChromeIcon::Close);
  ASSERT_EQ(close.width, 64u);
  ASSERT_EQ(close.height, 64u);
  ASSERT_EQ(close.data.size(), 16384u);
  for (std::size_t i = 0; i < close.data.size(); i += 4) {
    ASSERT_EQ(close.data[i], 255);
    ASSERT_EQ(close.data[i + 1], 255);
    ASSERT_EQ(close.data[i + 2], 255);
  }
  EXPECT_EQ(alpha(close, 32, 32), 255);  // where the cross's strokes meet
  EXPECT_EQ(alpha(close, 20, 44), 255);
  EXPECT_EQ(alpha(close, 32, 20), 0);  // between its arms
  EXPECT_EQ(alpha(close, 0, 0), 0);
  const auto arc = make_chrome_icon(ChromeIcon::Arc);
  EXPECT_EQ(alpha(arc, 32, 24), 255);  // the top of the arc
  EXPECT_EQ(alpha(arc, 32, 45), 0);    // below it, inside the bend
  EXPECT_EQ(alpha(arc, 32, 63), 0);    // open at the bottom
  EXPECT_EQ(alpha(arc, 2, 2), 0);
  const auto back = make_chrome_icon(ChromeIcon::Back);
  const auto forward = make_chrome_icon(ChromeIcon::Forward);
  EXPECT_EQ(alpha(back, 24, 32), 255);
  EXPECT_EQ(alpha(back, 40, 32), 0);
  EXPECT_EQ(alpha(forward, 40, 32), 255);
  EXPECT_EQ(alpha(forward, 24, 32), 0);
  const auto unknown = make_chrome_icon(static_cast<ChromeIcon>(9));
  for (std::size_t i = 3; i < unknown.data.size(); i += 4) ASSERT_EQ(unknown.data[i], 0);
}

TEST(ChromeIcon, alpha_fades_between_one_point_six_and_three_point_two_pixels) {
  // Along row 32 of Close the pixel centres move away from the crossing by 0.707 pixels of
  // stroke distance per column: alpha = floor(255 * (3.2 - d) / 1.6).
  const auto close = make_chrome_icon(ChromeIcon::Close);
  EXPECT_EQ(alpha(close, 33, 32), 255);  // d = 0.707
  EXPECT_EQ(alpha(close, 35, 32), 171);  // d = 2.121
  EXPECT_EQ(alpha(close, 36, 32), 59);   // d = 2.828
  EXPECT_EQ(alpha(close, 37, 32), 0);    // d = 3.536
}

TEST(ChromeIcon, back_and_forward_mirror_each_other) {
  const auto back = make_chrome_icon(ChromeIcon::Back);
  const auto forward = make_chrome_icon(ChromeIcon::Forward);
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x)
      ASSERT_EQ(alpha(back, x, y), alpha(forward, 63 - x, y)) << x << "," << y;
  }
}

TEST(ChromeIcon, reload_is_open_at_the_bottom_with_its_arrowhead_on_the_right_end) {
  const auto reload = make_chrome_icon(ChromeIcon::Reload);
  EXPECT_EQ(alpha(reload, 32, 16), 255);  // the top of the ring
  EXPECT_EQ(alpha(reload, 17, 32), 255);  // its left side
  EXPECT_EQ(alpha(reload, 32, 32), 0);    // empty inside
  EXPECT_EQ(alpha(reload, 32, 47), 0);    // the gap between the two ends
  EXPECT_EQ(alpha(reload, 39, 39), 255);  // the arrowhead's stroke going up from the right end
  EXPECT_EQ(alpha(reload, 44, 44), 255);  // and the one going right
  EXPECT_EQ(alpha(reload, 24, 39), 0);    // nothing like it on the left end
}

}  // namespace
}  // namespace xr_stage::stage_plugins::app_icons
