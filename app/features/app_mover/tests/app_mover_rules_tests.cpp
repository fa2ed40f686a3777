#include "app/features/app_mover/app_mover_rules.h"

#include <gtest/gtest.h>

namespace app::features::app_mover {
namespace {

Display display(const char* name, double x, double y, double w, double h) {
  return {name ? std::optional<QString>(name) : std::nullopt, w, h, QPointF(x, y)};
}

RenderingWindow monitor(std::string name, std::string friendly, int x, int y, unsigned w,
                        unsigned h) {
  RenderingWindow window;
  window.name = std::move(name);
  window.friendly_name = std::move(friendly);
  window.x = x;
  window.y = y;
  window.width = w;
  window.height = h;
  return window;
}

TEST(AppMoverRules, the_cursor_picks_the_display_it_is_on_else_the_nearest) {
  // Two monitors of different heights side by side, and one without a visible position.
  const std::vector<Display> displays = {display("left", 0, 0, 1920, 1080),
                                         display("right", 1920, 0, 1280, 720)};
  Display unplaced{QString("unplaced"), 800, 600, std::nullopt};
  struct Case {
    const char* name;
    std::vector<Display> displays;
    QPointF cursor;
    std::optional<std::size_t> expected;
  };
  const std::vector<Case> cases = {
      {"inside the first", displays, {100, 100}, 0},
      {"the right edge belongs to the neighbour", displays, {1920, 10}, 1},
      {"the bottom edge is outside", {displays[1]}, {2000, 720}, 0},
      {"in the gap below the shorter one: the nearest centre", displays, {2500, 1000}, 1},
      {"equal distance: the earlier",
       {display("a", 0, 0, 100, 100), display("b", 200, 0, 100, 100)},
       {150, 50},
       0},
      {"no visible position starts at the origin", {unplaced}, {10, 10}, 0},
      {"no displays", {}, {0, 0}, std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(displayUnderCursor(c.displays, c.cursor), c.expected) << c.name;
  EXPECT_FALSE(contains(unplaced, {-1, 10}));
  EXPECT_EQ(nativeRect(unplaced), (DisplayRect{0, 0, 800, 600}));
  EXPECT_EQ(nativeRect(display("x", -1280.7, -0.5, 1280.9, 720.2)),
            (DisplayRect{-1280, 0, 1280, 720}));
}

TEST(AppMoverRules, windows_go_centred_on_the_display_with_or_without_overhang) {
  const auto left = display("left", -1280, 0, 1280, 720);
  EXPECT_EQ(centredOn(left, {600, 520}), QPoint(-940, 100));
  EXPECT_EQ(centredWithin(left, {1400, 800}), QPoint(-1280, 0));
  EXPECT_EQ(centredWithin(left, {640, 320}), QPoint(-960, 200));
  EXPECT_EQ(centredOn(display("small", 0, 0, 400, 300), {600, 520}), QPoint(-100, -110));
}

TEST(AppMoverRules, the_ar_space_offers_the_displays_it_shows) {
  const std::vector<Display> displays = {display("main", 0, 0, 2560, 1440),
                                         display("virtual", 2560, 0, 1920, 1080),
                                         display("other", 4480, 0, 1280, 1024)};
  struct Case {
    const char* name;
    std::vector<RenderingWindow> windows;
    std::vector<std::size_t> offered;
  };
  const std::vector<Case> cases = {
      {"by position", {monitor("v", "", 2560, 0, 100, 100)}, {1}},
      {"by size", {monitor("v", "", 9000, 9000, 1280, 1024)}, {2}},
      {"none matches: all", {monitor("v", "", 5, 5, 10, 10)}, {0, 1, 2}},
  };
  for (const auto& c : cases) {
    std::vector<Display> expected;
    for (auto i : c.offered) expected.push_back(displays[i]);
    EXPECT_EQ(offeredDisplays(displays, c.windows), expected) << c.name;
  }
  const std::vector<RenderingWindow> ar = {monitor("v", "", 2560, 0, 1920, 1080)};
  EXPECT_TRUE(cursorInArSpace(ar, {3000, 500}, displays[1]));
  EXPECT_FALSE(cursorInArSpace(ar, {100, 100}, displays[0]))
      << "a monitor the AR space does not show";
  EXPECT_TRUE(cursorInArSpace(ar, {100, 100}, display("at", 2560, 0, 10, 10)));
}

TEST(AppMoverRules, texts_name_the_count_and_the_display) {
  struct Case {
    std::uint32_t count;
    std::optional<QString> name;
    const char* text;
  };
  const std::vector<Case> cases = {
      {1, QString("HDMI-1"), "Moved 1 open app to HDMI-1"},
      {0, QString("HDMI-1"), "Moved 0 open apps to HDMI-1"},
      {2, QString(""), "Moved 2 open apps to focused display"},
      {7, std::nullopt, "Moved 7 open apps to focused display"},
  };
  for (const auto& c : cases) {
    Display d{c.name, 1920, 1080, QPointF(0, 0)};
    EXPECT_EQ(movedMessage(c.count, d), c.text);
  }
}

TEST(AppMoverRules, a_display_is_labelled_from_the_known_monitors_or_its_name) {
  const std::vector<RenderingWindow> known = {monitor("DP-1", "DELL U2720Q", 0, 0, 2560, 1440),
                                              monitor("eDP-1", "  ", 2560, 0, 1920, 1200),
                                              monitor("hdmi-2", "LG TV", 99, 99, 3840, 2160)};
  struct Case {
    Display display;
    const char* label;
  };
  const std::vector<Case> cases = {
      {display("DP-1", 0, 0, 2560, 1440), "DELL U2720Q (2560x1440)"},
      {display("x", 0, 0, 100, 100), "DELL U2720Q (100x100)"},       // same position
      {display("HDMI-2", 5000, 0, 1024, 768), "LG TV (1024x768)"},   // by name, any case
      {display("eDP-1", 2560, 0, 1920, 1200), "eDP-1 (1920x1200)"},  // blank friendly name
      {display("\\\\.\\DISPLAY2", 7000, 0, 2560, 1441), "Display 2 (2560x1441)"},
      {display("\\\\.\\display10", 7000, 0, 1920, 1081), "Display 10 (1920x1081)"},
      {Display{std::nullopt, 1920, 1081, QPointF(7000, 0)}, "Display (1920x1081)"},
      {display("HDMI-1", 7000, 0, 1920, 1081), "HDMI-1 (1920x1081)"},
      {display(" //host/seat/a ", 7000, 0, 800, 601), "host seat a (800x601)"},
  };
  for (const auto& c : cases) EXPECT_EQ(displayLabel(c.display, known), c.label) << c.label;
}

TEST(AppMoverRules, the_letter_avatar_takes_its_colour_from_the_letter) {
  EXPECT_EQ(avatarLetter("chrome"), "C");
  EXPECT_EQ(avatarHue("C"), 319);
  EXPECT_EQ(avatarLetter(""), "A");
  EXPECT_EQ(avatarHue(avatarLetter("code")), avatarHue(avatarLetter("Calc")));
}

}  // namespace
}  // namespace app::features::app_mover
