// Where a fetched window goes: centred on the visible area of the display under the pointer,
// else on the display with the nearest centre, else on the primary display.
#include <gtest/gtest.h>

#include "app/core/window_placement.h"

namespace app::core {
namespace {

// Primary 1920 × 1080 at (0, 0) with a 40-pixel taskbar; a second display to its right.
const DisplayRecord kPrimary{"primary", {1920, 1080}, QPoint(0, 0), QSize(1920, 1040)};
const DisplayRecord kRight{"right", {1920, 1080}, QPoint(1920, 0), QSize(1920, 1080)};
const DisplayRecord kBelow{"below", {1280, 1024}, QPoint(0, 1080), std::nullopt};
const DisplayRecord kNoPosition{"bare", {800, 600}, std::nullopt, std::nullopt};

struct Case {
  const char* what;
  std::vector<DisplayRecord> displays;
  QPoint cursor;
  QPoint expected;
};

TEST(WindowPlacement, the_window_is_centred_on_the_chosen_displays_visible_area) {
  const QSize window(1280, 720);
  const std::vector<Case> cases{
      {"pointer on the second display", {kPrimary, kRight}, {2500, 300}, {2240, 180}},
      {"pointer on the primary, centred above its taskbar",
       {kPrimary, kRight},
       {300, 500},
       {320, 160}},
      {"pointer on a right edge belongs to the next display",
       {kPrimary, kRight},
       {1920, 10},
       {2240, 180}},
      {"outside all of three: the nearest centre",
       {kPrimary, kRight, kBelow},
       {3000, 2000},
       {2240, 180}},
      {"outside both, nearer the primary's centre", {kPrimary, kBelow}, {-500, 300}, {320, 160}},
      {"a display without visible area takes its full size",
       {kPrimary, kBelow},
       {100, 1500},
       {0, 1232}},
      {"outside the only display: the primary", {kPrimary}, {5000, 5000}, {320, 160}},
      {"a display without position counts from the origin", {kNoPosition}, {10, 10}, {0, 0}},
  };
  for (const auto& c : cases) {
    const ScreenSnapshot screens{kPrimary, c.displays, c.cursor};
    EXPECT_EQ(calcWindowPositionType(screens, window), c.expected) << c.what;
  }
}

TEST(WindowPlacement, a_window_larger_than_the_visible_area_starts_at_its_top_left) {
  // A panel along the top (a tray host) leaves 868 of the 900 rows.
  const DisplayRecord panelled{"panelled", {1280, 900}, QPoint(0, 32), QSize(1280, 868)};
  const ScreenSnapshot screens{panelled, {panelled}, {600, 400}};
  EXPECT_EQ(calcWindowPositionType(screens, QSize(1282, 902)), QPoint(0, 32));
  EXPECT_EQ(calcWindowPositionType(screens, QSize(1000, 902)), QPoint(140, 32));
}

TEST(WindowPlacement, the_launch_position_lies_inside_the_primary_displays_visible_area) {
  const DisplayRecord panelled{"panelled", {1280, 900}, QPoint(0, 32), QSize(1280, 868)};
  EXPECT_EQ(initialWindowPosition({panelled, {panelled}, {}}), QPoint(10, 42));
  EXPECT_EQ(initialWindowPosition({kPrimary, {kPrimary, kRight}, {2500, 300}}), QPoint(10, 10));
}

TEST(WindowPlacement, equal_distances_take_the_first_display_of_the_list) {
  const DisplayRecord left{"left", {1000, 1000}, QPoint(0, 0), std::nullopt};
  const DisplayRecord right{"right", {1000, 1000}, QPoint(2000, 0), std::nullopt};
  // The pointer is between them, equally far from both centres.
  const ScreenSnapshot screens{right, {left, right}, {1500, 500}};
  EXPECT_EQ(calcWindowPositionType(screens, QSize(200, 100)), QPoint(400, 450));
}

}  // namespace
}  // namespace app::core
