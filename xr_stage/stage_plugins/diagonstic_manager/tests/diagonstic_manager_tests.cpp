#include "xr_stage/stage_plugins/diagonstic_manager/diagonstic_manager.h"

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/picking/events.h"
#include "engine/picking/picking_plugin.h"
#include "engine/time/time.h"
#include "engine/ui/ui.h"
#include "shared/persistent_store/persistent_store.h"
#include "shared/test_support/temp_folder.h"
#include "xr_stage/data/app_settings.h"
#include "xr_stage/stage_plugins/diagonstic_manager/diagnostics_store.h"

namespace xr_stage::stage_plugins::diagonstic_manager {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using engine::app::App;
using engine::ecs::Entity;
using engine::picking::Pointer;
using ::testing::ElementsAre;

class DiagnosticsTest : public ::testing::Test {
 protected:
  void start(bool show_system_info) {
    dir_ = temp_.path();
    fs::remove_all(dir_);
    data::AppSettings settings;
    settings.show_system_info = show_system_info;
    app.insert_resource(
        persistent_store::init_persistent(dir_.string(), data::kAppSettingsResourceName, settings));
    // The clock moves only when a test advances it.
    app.init_resource<engine::time::Time>();
    app.add_plugins(DiagnosticManagerPlugin{});
    app.update();
  }
  engine::ecs::World& world() { return app.world(); }
  template <class T>
  std::vector<Entity> all() {
    std::vector<Entity> out;
    for (auto [e, c] : world().query<const T>()) out.push_back(e);
    return out;
  }
  // The rows of a table as "name=value".
  std::vector<std::string> rows(Entity table) {
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::string> cells;
    for (auto [e, cell, text] :
         world().query<const DiagnosticsOverlayCell, const engine::ui::Text>()) {
      auto p = world().parent_of(e);
      if (p && world().parent_of(*p) == table) cells[{cell.row, cell.column}] = text.text;
    }
    std::vector<std::string> out;
    for (std::uint32_t r = 1; cells.count({r, 1}); ++r) {
      out.push_back(cells[{r, 1}] + "=" + cells[{r, 2}]);
    }
    return out;
  }
  void advance(std::chrono::nanoseconds by) {
    world().resource_mut<engine::time::Time>().advance_by(by);
  }
  Entity header_of(Entity panel) {
    for (Entity c : world().children_of(panel)) {
      if (world().has<DiagnosticsOverlayHeader>(c)) return c;
    }
    return Entity::placeholder();
  }
  Entity table_of(Entity panel) {
    for (Entity c : world().children_of(panel)) {
      if (world().has<DiagnosticsOverlayContents>(c)) return c;
    }
    return Entity::placeholder();
  }
  test_support::TempFolder temp_;
  fs::path dir_;
  App app;
};

TEST_F(DiagnosticsTest, without_show_system_info_only_the_plane_exists) {
  start(false);
  EXPECT_EQ(all<DiagnosticsOverlayRoot>().size(), 1u);
  EXPECT_TRUE(all<DiagnosticsOverlayPanel>().empty());
  const auto plane = all<DiagnosticsOverlayRoot>().front();
  EXPECT_EQ(*world().get<engine::picking::Pickable>(plane), engine::picking::Pickable::ignore());
}

TEST_F(DiagnosticsTest, the_standard_panel_starts_with_its_header_and_an_empty_table) {
  start(true);
  const auto panels = all<DiagnosticsOverlayPanel>();
  ASSERT_EQ(panels.size(), 1u);
  const auto& panel = *world().get<DiagnosticsOverlayPanel>(panels[0]);
  EXPECT_EQ(panel.title, "Diagnostics");
  ASSERT_EQ(panel.entries.size(), 7u);
  EXPECT_EQ(panel.entries[6].path, "entity_count");
  EXPECT_EQ(panel.entries[6].statistic, DiagnosticStatistic::Latest);
  EXPECT_EQ(panel.entries[6].decimals, 0);

  EXPECT_EQ(world().parent_of(panels[0]), all<DiagnosticsOverlayRoot>().front());
  const auto& node = *world().get<engine::ui::Node>(panels[0]);
  EXPECT_EQ(node.position_type, engine::ui::PositionType::Absolute);
  EXPECT_EQ(node.right.value, 32.0f);
  EXPECT_EQ(node.top.value, 32.0f);
  const auto header = header_of(panels[0]);
  ASSERT_NE(header, Entity::placeholder());
  EXPECT_EQ(world().get<engine::ui::Text>(world().children_of(header)[0])->text, "Diagnostics");
  EXPECT_TRUE(world().children_of(table_of(panels[0])).empty());
}

TEST_F(DiagnosticsTest, the_table_is_rebuilt_every_second) {
  start(true);
  const auto table = table_of(all<DiagnosticsOverlayPanel>().front());
  advance(500ms);
  app.update();
  EXPECT_TRUE(rows(table).empty());
  advance(500ms);
  app.update();
  const auto first = rows(table);
  ASSERT_EQ(first.size(), 7u);
  EXPECT_EQ(first[0].substr(0, 4), "fps=");
  EXPECT_THAT(first[1], ::testing::MatchesRegex("frame_time=[0-9]+\\.[0-9]ms"));
  EXPECT_THAT(first[6], ::testing::MatchesRegex("entity_count=[0-9]+"));
  advance(1s);
  app.update();
  EXPECT_EQ(rows(table).size(), 7u);  // the old cells went
}

TEST_F(DiagnosticsTest, value_texts_follow_the_measurement) {
  start(false);
  auto& store = world().resource_mut<DiagnosticsStore>();
  store.add_measurement("test/ms", "ms", 4, 2.0 / 21.0);
  EXPECT_EQ(diagnostic_value_text(world(), {"test/ms", DiagnosticStatistic::Smoothed, 1}),
            "No samplems");
  EXPECT_EQ(diagnostic_value_text(world(), {"nowhere", DiagnosticStatistic::Latest, 1}), "Missing");
  auto* m = world().resource_mut<DiagnosticsStore>().get_mut("test/ms");
  m->add(16.66, 0.0);
  m->add(12.5, 1.0);
  EXPECT_EQ(diagnostic_value_text(world(), {"test/ms", DiagnosticStatistic::Latest, 1}), "12.5ms");
  EXPECT_EQ(diagnostic_value_text(world(), {"test/ms", DiagnosticStatistic::Average, 2}),
            "14.58ms");
  EXPECT_EQ(diagnostic_value_text(world(), {"test/ms", DiagnosticStatistic::Latest, 0}), "12ms");
  // A second is longer than the smoothing factor: the smoothed value jumps to the sample.
  EXPECT_EQ(diagnostic_value_text(world(), {"test/ms", DiagnosticStatistic::Smoothed, 1}),
            "12.5ms");
  for (int i = 0; i < 10; ++i) m->add(1.0, 2.0 + i);
  EXPECT_EQ(m->samples(), 4u);
  EXPECT_EQ(diagnostic_value_text(world(), {"test/ms", DiagnosticStatistic::Average, 1}), "1.0ms");
}

TEST_F(DiagnosticsTest, smoothing_moves_by_the_share_of_elapsed_time) {
  Measurement m("", 120, 0.5);
  m.add(10.0, 0.0);
  m.add(20.0, 0.25);  // half the factor: half the way
  EXPECT_DOUBLE_EQ(*m.smoothed(), 15.0);
}

TEST_F(DiagnosticsTest, header_click_folds_drag_moves_and_press_raises) {
  start(true);
  world().spawn(DiagnosticsOverlayPanel::standard());
  app.update();
  const auto panels = all<DiagnosticsOverlayPanel>();
  ASSERT_EQ(panels.size(), 2u);
  const Entity plane = all<DiagnosticsOverlayRoot>().front();
  const Entity first = world().children_of(plane)[0];
  const Entity header = header_of(first);
  const Entity table = table_of(first);
  const Entity title = world().children_of(header)[0];

  // A click on the title bubbles to the header and folds; the panel's parent never sees it.
  int reached_panel = 0;
  world().observe(first, [&](engine::ecs::Trigger<Pointer<engine::picking::Click>>,
                             engine::ecs::World&) { ++reached_panel; });
  const auto click = [&](std::chrono::milliseconds held) {
    world().trigger_targets(
        Pointer<engine::picking::Click>{
            {}, {}, {engine::picking::PointerButton::Primary, {}, held}},
        title);
  };
  click(250ms);
  EXPECT_EQ(world().get<engine::ui::Node>(table)->display, engine::ui::Display::None);
  click(100ms);
  EXPECT_EQ(world().get<engine::ui::Node>(table)->display, engine::ui::Display::Flex);
  click(251ms);  // the end of a drag
  EXPECT_EQ(world().get<engine::ui::Node>(table)->display, engine::ui::Display::Flex);
  EXPECT_EQ(reached_panel, 1);  // only the long press kept bubbling

  world().trigger_targets(
      Pointer<engine::picking::Drag>{
          {}, {}, {engine::picking::PointerButton::Primary, {}, {10.0f, 5.0f}}},
      header);
  const auto& node = *world().get<engine::ui::Node>(first);
  EXPECT_EQ(node.right.value, 22.0f);
  EXPECT_EQ(node.top.value, 37.0f);

  world().trigger_targets(
      Pointer<engine::picking::Press>{{}, {}, {engine::picking::PointerButton::Primary, {}}},
      table);
  const auto order = world().children_of(plane);
  ASSERT_EQ(order.size(), 2u);
  EXPECT_EQ(order[1], first);  // last child: drawn above the other
}

TEST_F(DiagnosticsTest, any_button_folds_only_its_own_panel_and_only_from_the_header) {
  start(true);
  world().spawn(DiagnosticsOverlayPanel::standard());
  app.update();
  advance(1s);
  app.update();  // the rows are in
  const auto panels = all<DiagnosticsOverlayPanel>();
  ASSERT_EQ(panels.size(), 2u);
  const Entity tables[] = {table_of(panels[0]), table_of(panels[1])};
  const auto display = [&](Entity table) { return world().get<engine::ui::Node>(table)->display; };
  const auto click = [&](Entity at, engine::picking::PointerButton button) {
    world().trigger_targets(Pointer<engine::picking::Click>{{}, {}, {button, {}, 50ms}}, at);
  };
  using engine::picking::PointerButton;
  using engine::ui::Display;

  click(header_of(panels[0]), PointerButton::Secondary);
  EXPECT_EQ(display(tables[0]), Display::None);
  EXPECT_EQ(display(tables[1]), Display::Flex);  // the other panel keeps its rows
  click(header_of(panels[0]), PointerButton::Middle);
  EXPECT_EQ(display(tables[0]), Display::Flex);

  // Clicks on the contents area or on one of its rows leave the panel as it is.
  Entity cell = Entity::placeholder();
  for (auto [e, c] : world().query<const DiagnosticsOverlayCell>()) {
    for (auto p = world().parent_of(e); p; p = world().parent_of(*p)) {
      if (*p == tables[0]) cell = e;
    }
  }
  ASSERT_NE(cell, Entity::placeholder());
  for (const Entity at : {tables[0], cell}) {
    click(at, PointerButton::Primary);
    EXPECT_EQ(display(tables[0]), Display::Flex);
  }

  click(header_of(panels[1]), PointerButton::Primary);
  EXPECT_EQ(display(tables[1]), Display::None);
  EXPECT_EQ(display(tables[0]), Display::Flex);
}

}  // namespace
}  // namespace xr_stage::stage_plugins::diagonstic_manager
