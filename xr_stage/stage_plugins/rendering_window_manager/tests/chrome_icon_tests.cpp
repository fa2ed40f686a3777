#include "xr_stage/stage_plugins/rendering_window_manager/chrome_icon.h"

#include <gtest/gtest.h>

namespace xr_stage::stage_plugins::rendering_window_manager {
namespace {

TEST(ChromeIcon, draws_white_strokes_on_transparent_ground) {
  const auto alpha = [](const engine::render::Image& img, int x, int y) {
    return img.data[(y * 64 + x) * 4 + 3];
  };
  const auto close = make_chrome_icon(ChromeIcon::Close);
  ASSERT_EQ(close.width, 64u);
  ASSERT_EQ(close.height, 64u);
  ASSERT_EQ(close.data.size(), 64u * 64 * 4);
  EXPECT_EQ(close.data[(32 * 64 + 32) * 4], 255);
  EXPECT_EQ(alpha(close, 32, 32), 255);  // where the cross's strokes meet
  EXPECT_EQ(alpha(close, 20, 44), 255);
  EXPECT_EQ(alpha(close, 32, 20), 0);  // between its arms
  EXPECT_EQ(alpha(close, 2, 2), 0);
  const auto arc = make_chrome_icon(ChromeIcon::Curvature);
  EXPECT_EQ(alpha(arc, 32, 28), 255);  // the top of the arc
  EXPECT_EQ(alpha(arc, 32, 45), 0);    // below it, inside the bend
  EXPECT_EQ(alpha(arc, 2, 2), 0);
  // Back points left, Forward right; Reload is a ring, open at the upper right, empty inside.
  const auto back = make_chrome_icon(ChromeIcon::Back);
  const auto forward = make_chrome_icon(ChromeIcon::Forward);
  EXPECT_EQ(alpha(back, 24, 32), 255);
  EXPECT_EQ(alpha(back, 40, 32), 0);
  EXPECT_EQ(alpha(forward, 40, 32), 255);
  EXPECT_EQ(alpha(forward, 24, 32), 0);
  const auto reload = make_chrome_icon(ChromeIcon::Reload);
  EXPECT_EQ(alpha(reload, 32, 50), 255);  // the bottom of the ring
  EXPECT_EQ(alpha(reload, 14, 32), 255);  // its left side
  EXPECT_EQ(alpha(reload, 32, 32), 0);
  const auto unknown = make_chrome_icon(static_cast<ChromeIcon>(9));
  for (std::size_t i = 3; i < unknown.data.size(); i += 4) ASSERT_EQ(unknown.data[i], 0);
}

}  // namespace
}  // namespace xr_stage::stage_plugins::rendering_window_manager
