#include "xr_stage/stage_plugins/rendering_window_manager/panel_arrangement.h"

#include <memory>

#include <gtest/gtest.h>

#include "engine/app/app.h"
#include "engine/transform/transform.h"
#include "platform/fake/fake_monitors.h"
#include "shared/common_kox/data/cli_args.h"
#include "shared/test_support/captured_stdout.h"
#include "shared/test_support/scoped_facility.h"
#include "xr_stage/data/app_triggers.h"
#include "xr_stage/data/video_renderer_info.h"

namespace xr_stage::stage_plugins::rendering_window_manager {
namespace {

using common_kox::data::DisplayFinder;
using common_kox::data::RenderingWindow;
using engine::ecs::Trigger;
using engine::ecs::World;

RenderingWindow monitor(std::uint32_t id, std::int32_t x, std::uint32_t w, std::uint32_t h) {
  RenderingWindow m;
  m.id = id;
  m.name = "M" + std::to_string(id);
  m.x = x;
  m.width = w;
  m.height = h;
  return m;
}

std::pair<std::int32_t, std::int32_t> at(const common_kox::data::DisplayPositions& t,
                                         const RenderingWindow& m) {
  return t.at(m.to_display_finder());
}

TEST(AutomaticGridShape, follows_the_panel_count) {
  const std::pair<std::size_t, std::pair<int, int>> cases[] = {
      {0, {0, 0}},  {1, {1, 1}},  {2, {1, 2}},  {3, {2, 2}}, {4, {2, 2}},
      {5, {2, 3}},  {6, {2, 3}},  {7, {3, 3}},  {8, {3, 3}}, {9, {3, 3}},
      {10, {4, 3}}, {12, {4, 3}}, {13, {4, 4}}, {17, {5, 4}}};
  for (const auto& [n, shape] : cases) EXPECT_EQ(automatic_grid_shape(n), shape) << n;
}

TEST(RepackPanelRows, packs_rows_left_to_right_and_stacks_them_below_the_top_row) {
  std::vector<PanelLayoutItem> items = {
      {{}, {}, {2, 1}, {2.0f, 0.0f, -4}},
      {{}, {}, {3, 1}, {-1.0f, 0.1f, -4}},
      {{}, {}, {1, 2}, {5.0f, 0.3f, -4}},
  };
  const auto out = repack_panel_rows(items, 0.5f, false);
  EXPECT_FLOAT_EQ(out[2].y, 0.3f);  // top row keeps its height
  EXPECT_FLOAT_EQ(out[2].x, 5.0f);
  EXPECT_FLOAT_EQ(out[1].x, -1.0f);
  EXPECT_FLOAT_EQ(out[0].x, -1.0f + 1.5f + 0.1f + 1.0f);
  const float below = 0.3f - 1.0f - 0.05f - 0.5f;
  EXPECT_FLOAT_EQ(out[0].y, below);
  EXPECT_FLOAT_EQ(out[1].y, below);
  for (const auto& p : out) EXPECT_FLOAT_EQ(p.z, -2.0f);

  const auto native = repack_panel_rows(items, 0.5f, true);
  EXPECT_FLOAT_EQ(native[0].x, -1.0f + 1.5f + 0.02f + 1.0f);
  EXPECT_FLOAT_EQ(native[0].y, 0.3f - 1.0f - 0.01f - 0.5f);
  for (const auto& p : native) EXPECT_FLOAT_EQ(p.z, -4.0f);
}

TEST(DesktopSyncTargets, rows_follow_the_panels_without_overlapping_monitors) {
  const auto a = monitor(1, 0, 1920, 1080);
  const auto b = monitor(2, 1920, 1920, 1080);
  // Side by side.
  auto t = desktop_sync_targets({a, b}, {{2, 3, 0}, {1, 0, 0}});
  EXPECT_EQ(at(t, a), std::pair(0, 0));
  EXPECT_EQ(at(t, b), std::pair(1920, 0));
  // B above A.
  t = desktop_sync_targets({a, b}, {{1, 0, 0}, {2, 0, 1}});
  EXPECT_EQ(at(t, b), std::pair(0, -1080));
  EXPECT_EQ(at(t, a), std::pair(0, 0));
  // A monitor without a panel keeps its place and the rows start right of it.
  const auto c = monitor(3, -1920, 1920, 1080);
  t = desktop_sync_targets({a, b, c}, {{1, 0, 0}, {2, 3, 0}});
  EXPECT_EQ(at(t, c), std::pair(-1920, 0));
  EXPECT_EQ(at(t, a), std::pair(0, 0));
  // Mixed sizes: a narrow top row over a wider bottom row of three.
  const auto small = monitor(4, 0, 1280, 720);
  const auto wide = monitor(5, 0, 2560, 1440);
  t = desktop_sync_targets({a, b, small, wide}, {{4, 0, 2}, {1, 0, 0}, {2, 2, 0}, {5, 4, 0}});
  EXPECT_EQ(at(t, small), std::pair(0, -720));
  EXPECT_EQ(at(t, a), std::pair(0, 0));
  EXPECT_EQ(at(t, b), std::pair(1920, 0));
  EXPECT_EQ(at(t, wide), std::pair(3840, 0));  // past the top row's count, still its own slot
  // Fewer than two positions touch nothing.
  EXPECT_TRUE(desktop_sync_targets({a, b}, {{1, 0, 0}}).empty());
}

class ArrangementObserverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    add_panel_arrangement_observers(app);
    app.world().add_observer([this](Trigger<data::ActivateFixedDisplaySetupTrigger> t, World&) {
      grids.push_back(t.event());
    });
  }
  void panel(std::uint32_t id, float x, float y) {
    data::VideoRendererInfo info;
    info.rendering_window = monitor(id, 0, 1920, 1080);
    app.world().spawn(engine::transform::Transform::from_xyz(x, y, -5), std::move(info));
  }
  std::shared_ptr<platform::FakeMonitorFacility> fake =
      std::make_shared<platform::FakeMonitorFacility>(
          platform::FakeMonitorFacility::standard_monitors());
  test_support::ScopedFacility<platform::MonitorFacility> scope{platform::set_monitor_facility,
                                                                fake};
  engine::app::App app;
  std::vector<data::ActivateFixedDisplaySetupTrigger> grids;
};

TEST_F(ArrangementObserverTest, reset_asks_for_a_grid_of_every_panel) {
  for (std::uint32_t i = 1; i <= 3; ++i) panel(i, 0, 0);
  ::test_support::capture_stdout();
  app.world().trigger(data::ResetDisplaysTrigger{});
  const auto out = ::test_support::captured_stdout();
  ASSERT_EQ(grids.size(), 1u);
  EXPECT_EQ(grids[0].monitors.size(), 3u);
  EXPECT_EQ(grids[0].row_column, std::pair(2, 2));
  EXPECT_EQ(out, "Resetting displays\nResetting displays with 2 rows and 2 columns\n");
  common_kox::data::CliArgs cli;
  cli.fixed_row_column = std::pair{1, 4};
  app.world().insert_resource(cli);
  ::test_support::capture_stdout();
  app.world().trigger(data::ResetDisplaysTrigger{});
  ::test_support::captured_stdout();
  EXPECT_EQ(grids.at(1).row_column, std::pair(1, 4));
}

TEST_F(ArrangementObserverTest, sync_moves_the_fake_desktop_after_the_panels) {
  panel(1, 3, 0);  // monitor 1's panel right of monitor 2's
  panel(2, 0, 0);
  panel(9, 1, 0);  // no such monitor
  ::test_support::capture_stdout();
  app.world().trigger(data::SyncDisplayPositionsTrigger{});
  const auto out = ::test_support::captured_stdout();
  EXPECT_NE(out.find("Failed to find display for entity: 9\n"), std::string::npos);
  EXPECT_NE(out.find("Display positions set result: true\n"), std::string::npos);
  ASSERT_EQ(fake->applied().size(), 1u);
  const auto applied = fake->applied()[0];
  EXPECT_EQ(applied.at("FAKE-2"), std::pair(0, 0));
  EXPECT_EQ(applied.at("FAKE-1"), std::pair(1920, 0));
}

TEST_F(ArrangementObserverTest, sync_with_one_monitor_panel_leaves_the_desktop_alone) {
  panel(1, 0, 0);
  ::test_support::capture_stdout();
  app.world().trigger(data::SyncDisplayPositionsTrigger{});
  const auto out = ::test_support::captured_stdout();
  EXPECT_EQ(out, "Syncing display positions\nNot enoughRiRidid positions to sync\n");
  EXPECT_EQ(fake->apply_attempts(), 0);
}

}  // namespace
}  // namespace xr_stage::stage_plugins::rendering_window_manager
