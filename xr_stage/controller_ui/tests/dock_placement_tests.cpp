#include "xr_stage/controller_ui/dock_placement.h"

#include <gtest/gtest.h>

#include "xr_stage/controller_ui/section_list.h"

namespace xr_stage::controller_ui {
namespace {

const glm::vec2 kMin(0.0f), kMax(1280.0f, 720.0f);

TEST(DockPlacement, box_keeps_the_dock_inside_the_screen_and_never_inverts) {
  const DockBox box = dock_box(kMin, kMax, 154.0f);
  EXPECT_EQ(box.lo, glm::vec2(8.0f, 8.0f));
  EXPECT_EQ(box.hi, glm::vec2(1280.0f - 162.0f, 720.0f - 72.0f));
  const DockBox tiny = dock_box(kMin, glm::vec2(100.0f, 50.0f), 154.0f);
  EXPECT_EQ(tiny.hi, tiny.lo);
  // On a screen smaller than the dock a point normalises to the flat-axis values.
  EXPECT_EQ(normalize_dock_point({300.0f, 300.0f}, tiny), glm::vec2(0.5f, 1.0f));
}

TEST(DockPlacement, stored_pairs_read_as_default_legacy_or_fractions) {
  struct Case {
    std::pair<float, float> stored;
    bool is_default, is_legacy;
  };
  const Case cases[] = {
      {{-1.0f, -1.0f}, true, false}, {{50.0f, 50.0f}, true, false},
      {{0.0f, 0.0f}, true, false},   {{1200.0f, 900.0f}, false, true},
      {{0.3f, 1.5f}, false, true},   {{0.25f, 0.75f}, false, false},
      {{1.0f, 1.0f}, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_default_dock_position(c.stored), c.is_default) << c.stored.first;
    EXPECT_EQ(is_legacy_dock_position(c.stored), c.is_legacy) << c.stored.first;
  }
}

TEST(DockPlacement, default_pairs_stand_at_the_bottom_centre_and_fractions_span_the_box) {
  const float w = 94.0f;
  const glm::vec2 centre(640.0f - 47.0f, 720.0f - 96.0f);
  for (auto stored : {std::pair{-1.0f, -1.0f}, std::pair{50.0f, 50.0f}, std::pair{0.0f, 0.0f}}) {
    EXPECT_EQ(dock_position(kMin, kMax, w, stored, std::nullopt), centre);
  }
  const DockBox box = dock_box(kMin, kMax, w);
  EXPECT_EQ(dock_position(kMin, kMax, w, {1.0f, 1.0f}, std::nullopt), box.hi);
  EXPECT_EQ(dock_position(kMin, kMax, w, {3e-7f, 0.0f}, std::nullopt).y, box.lo.y);
  EXPECT_EQ(dock_position(kMin, kMax, w, {0.5f, 0.5f}, glm::vec2(11.0f, 12.0f)),
            glm::vec2(11.0f, 12.0f));  // a live drag wins
}

TEST(DockPlacement, a_drag_to_the_top_left_corner_is_not_stored_as_the_default) {
  const DockBox box = dock_box(kMin, kMax, 154.0f);
  const auto stored = stored_dock_position(normalize_dock_point({-40.0f, -40.0f}, box));
  EXPECT_FALSE(is_default_dock_position(stored));
  const glm::vec2 at = dock_position(kMin, kMax, 154.0f, stored, std::nullopt);
  EXPECT_NEAR(at.x, box.lo.x, 0.01f);
  EXPECT_EQ(at.y, box.lo.y);
  // Every other point is stored as it normalises, clamped to the box.
  EXPECT_EQ(stored_dock_position(normalize_dock_point({5000.0f, 100.0f}, box)).first, 1.0f);
}

TEST(DockPlacement, width_uses_the_measured_row_before_the_nominal_one) {
  EXPECT_EQ(dock_width(true, std::nullopt), 154.0f);
  EXPECT_EQ(dock_width(false, std::nullopt), 94.0f);
  EXPECT_EQ(dock_width(true, 210.0f), 210.0f);
  EXPECT_EQ(dock_width(false, 0.0f), 94.0f);
}

TEST(SectionList, optional_sections_follow_what_the_renderer_offers) {
  using S = data::SettingsSection;
  const auto ids = [](const SectionAvailability& a) {
    std::vector<S> out;
    for (const auto& e : section_list(a)) out.push_back(e.id);
    return out;
  };
  EXPECT_EQ(ids({}),
            (std::vector<S>{S::Displays, S::Glasses, S::KeyBindings, S::ManageApps, S::Advanced}));
  EXPECT_EQ(ids({true, true, true, true}),
            (std::vector<S>{S::Displays, S::Glasses, S::KeyBindings, S::WebApps, S::ManageApps,
                            S::Advanced, S::Scene, S::Passthrough, S::HandTracking}));
  EXPECT_EQ(section_list({}).front().label, "\U0001F4BB Displays");
  EXPECT_EQ(section_title(S::WebApps), "Spatial Web Apps");
  // A section the list no longer offers falls back to the first.
  EXPECT_EQ(shown_section(S::Scene, section_list({})), S::Displays);
  EXPECT_EQ(shown_section(S::Advanced, section_list({})), S::Advanced);
}

}  // namespace
}  // namespace xr_stage::controller_ui
