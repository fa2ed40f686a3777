// The texts the display screens show for monitors and offered sizes, and the layout grid's
// columns and gap rule.
#include <gtest/gtest.h>

#include "app/services/monitor_texts.h"

#include "app/core/l10n/s.h"
#include "app/services/native/testing/native_test_records.h"

namespace app::services::monitor_texts {
namespace {

namespace window_type = common_kox::data::rendering_window_type;
using common_kox::data::Fps;
using common_kox::data::Resolution;
using native::VirtualDisplayResolution;
using native::testing::monitor;

RenderingWindow display(float rate, bool primary = false) {
  auto w = monitor(3, "LG", 2560, 1440);
  w.window_type = window_type::Display{0.0f, rate, primary};
  return w;
}

TEST(MonitorTexts, refresh_rates_and_lines_read_as_the_screens_show_them) {
  const std::vector<std::pair<RenderingWindow, QString>> rates = {
      {display(60.0f), "60.0"}, {display(59.94f), "59.94"}, {display(144.0f), "144.0"}};
  for (const auto& [w, text] : rates) EXPECT_EQ(refresh_rate_text(w), text);
  auto picked = monitor(4, "Browser");
  picked.window_type = window_type::PickedTarget{true};
  EXPECT_EQ(refresh_rate_text(picked), "60.0");

  auto lg = display(144.0f, true);
  lg.properties.capture_resolution = Resolution::R1440p;
  lg.properties.capture_fps = Fps::F120;
  EXPECT_EQ(monitor_line(lg), "2560x1440 @144.0Hz ( Rendering: 1440p @120Hz ) \u270E");
  EXPECT_EQ(monitor_selection_subtitle(lg), "2560x1440 @ 144.0Hz");
  EXPECT_TRUE(is_primary_display(lg));
  EXPECT_FALSE(is_primary_display(picked));

  // An output-less area has no rate to tell.
  auto area = display(0.0f);
  area.properties = lg.properties;
  EXPECT_EQ(monitor_selection_subtitle(area), "2560x1440");
  EXPECT_EQ(monitor_line(area), "2560x1440 ( Rendering: 1440p @120Hz ) \u270E");
  core::l10n::S::instance().preheat(QStringLiteral("de"));
  EXPECT_EQ(monitor_line(area), "2560x1440 ( Darstellung: 1440p @120Hz ) \u270E");
  core::l10n::S::instance().preheat(QStringLiteral("en"));
}

TEST(MonitorTexts, offered_sizes_read_with_title_label_and_ratio) {
  const auto& options = VirtualDisplayResolution::options();
  EXPECT_EQ(resolution_entry_text(options[1], "Virtual displays resolution"),
            "Virtual displays resolution: 3840x2160 (4K UHD 16:9)");
  VirtualDisplayResolution bare{800, 600, "", "", {60}};
  EXPECT_EQ(resolution_entry_text(bare, ""), "800x600");
}

TEST(LayoutGrid, one_column_per_156_pixels_from_one_to_three) {
  const std::vector<std::pair<double, int>> cases = {{0, 1},   {100, 1}, {155.9, 1}, {312, 2},
                                                     {467, 2}, {468, 3}, {4000, 3}};
  for (const auto& [width, columns] : cases)
    EXPECT_EQ(layout_grid_columns(width), columns) << width;
}

TEST(LayoutGrid, the_gap_slider_needs_two_enabled_monitors) {
  auto a = monitor(1, "A"), b = monitor(2, "B");
  EXPECT_TRUE(is_single_monitor({a}));
  EXPECT_FALSE(is_single_monitor({a, b}));
  b.properties.enabled = false;
  EXPECT_TRUE(is_single_monitor({a, b}));
}

}  // namespace
}  // namespace app::services::monitor_texts
