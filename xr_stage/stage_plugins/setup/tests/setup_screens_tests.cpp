#include "xr_stage/stage_plugins/setup/setup_screens.h"

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/fake/fake_monitors.h"
#include "shared/common_kox/data/ar_display_setup.h"
#include "shared/persistent_store/persistent_store.h"
#include "shared/test_support/captured_stdout.h"
#include "shared/test_support/log_capture.h"
#include "shared/test_support/scoped_facility.h"
#include "shared/test_support/temp_folder.h"
#include "xr_stage/data/ar_space_args.h"
#include "xr_stage/data/ui_state.h"

namespace xr_stage::stage_plugins::setup {
namespace {

namespace fs = std::filesystem;
using common_kox::data::ArDisplaySetupState;
using common_kox::data::CliArgs;
using common_kox::data::RenderingWindow;
using common_kox::data::RiRididDisplaySetup;
using engine::ecs::Trigger;
using engine::ecs::World;
using ::testing::HasSubstr;

constexpr const char* kSetupLog = "xr_stage::stage_plugins::setup";

RenderingWindow screen(std::uint32_t id) {
  RenderingWindow w;
  w.id = id;
  w.name = "screen " + std::to_string(id);
  return w;
}

std::vector<RenderingWindow> screens(std::uint32_t n) {
  std::vector<RenderingWindow> out;
  for (std::uint32_t i = 1; i <= n; ++i) out.push_back(screen(i));
  return out;
}

// Which trigger the observer raised, with what.
struct Raised {
  std::vector<data::ActivateRiRididDisplaySetupTrigger> setups;
  std::vector<data::ActivateFixedDisplaySetupTrigger> grids;
  std::vector<data::ActivateMonitorTrigger> monitors;
  int launchers = 0;
  int total() const {
    return static_cast<int>(setups.size() + grids.size() + monitors.size()) + launchers;
  }
};

class InitialScreensTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = temp_.path();
    fs::remove_all(dir_);
    RiRididDisplaySetup saved;
    saved.insert_setup("desk", std::vector<ArDisplaySetupState>(3));
    world().insert_resource(persistent_store::init_persistent(
        dir_.string(), common_kox::data::kDisplaySetupsResourceName, saved));
    world().insert_resource(data::UiState{});
    world().insert_resource(data::RiRididArgs{});
    world().add_observer(observe_initial_rendering_monitors_trigger);
    world().add_observer([this](Trigger<data::ActivateRiRididDisplaySetupTrigger> t, World&) {
      raised.setups.push_back(t.event());
    });
    world().add_observer([this](Trigger<data::ActivateFixedDisplaySetupTrigger> t, World&) {
      raised.grids.push_back(t.event());
    });
    world().add_observer([this](Trigger<data::ActivateMonitorTrigger> t, World&) {
      raised.monitors.push_back(t.event());
    });
    world().add_observer(
        [this](Trigger<data::OpenAppLauncherTrigger>, World&) { ++raised.launchers; });
  }
  World& world() { return world_; }

  /// Raises the trigger with this start record; returns what went to standard output.
  std::string open(const CliArgs& cli) {
    world().insert_resource(cli);
    ::test_support::capture_stdout();
    world().trigger(data::InitialRenderingMonitorsTrigger{});
    return ::test_support::captured_stdout();
  }

  test_support::TempFolder temp_;
  fs::path dir_;
  test_support::ScopedFacility<platform::MonitorFacility> facility_{
      platform::set_monitor_facility, std::make_shared<platform::FakeMonitorFacility>(
                                          platform::FakeMonitorFacility::standard_monitors())};
  test_support::LogCapture logs;
  World world_;
  Raised raised;
};

TEST_F(InitialScreensTest, a_saved_setup_opens_on_enough_monitors_and_wins_over_a_grid) {
  CliArgs cli;
  cli.ar_space_display_setup = "desk";
  cli.fixed_row_column = std::pair{2, 3};
  cli.initial_rendering_monitors = screens(4);
  const auto out = open(cli);
  ASSERT_EQ(raised.setups.size(), 1u);
  EXPECT_EQ(raised.total(), 1);
  EXPECT_EQ(raised.setups[0].name, "desk");
  EXPECT_EQ(raised.setups[0].states.size(), 3u);
  EXPECT_EQ(raised.setups[0].monitors.size(), 4u);  // all of them are passed on
  EXPECT_EQ(world().resource<data::UiState>().active_display_setup, "desk");
  EXPECT_EQ(out, "Ar Space Display Setup: desk\nActivated Ar Space Display Setup: desk\n");
}

TEST_F(InitialScreensTest, an_unknown_setup_or_too_few_monitors_open_nothing) {
  CliArgs cli;
  cli.ar_space_display_setup = "nowhere";
  cli.initial_rendering_monitors = screens(4);
  EXPECT_EQ(open(cli), "Ar Space Display Setup: nowhere\n");
  EXPECT_EQ(logs.count(kSetupLog, "error|Ar Space Display Setup not found: nowhere"), 1u);

  cli.ar_space_display_setup = "desk";
  cli.initial_rendering_monitors = screens(2);
  EXPECT_EQ(open(cli), "Ar Space Display Setup: desk\n");
  EXPECT_EQ(logs.count(kSetupLog, "error|Monitor count is less than transforms count"), 1u);
  EXPECT_EQ(raised.total(), 0);
  EXPECT_EQ(world().resource<data::UiState>().active_display_setup, "");
}

TEST_F(InitialScreensTest, a_grid_then_a_list_then_the_launcher_then_the_indexed_monitor) {
  CliArgs grid;
  grid.fixed_row_column = std::pair{2, 3};
  grid.initial_rendering_monitors = screens(6);
  EXPECT_EQ(open(grid), "Fixed Row Column: (2, 3)\n");
  ASSERT_EQ(raised.grids.size(), 1u);
  EXPECT_EQ(raised.grids[0].row_column, (std::pair<std::int32_t, std::int32_t>{2, 3}));
  EXPECT_EQ(raised.grids[0].monitors.size(), 6u);

  CliArgs list;
  list.initial_rendering_monitors = screens(2);
  open(list);
  ASSERT_EQ(raised.monitors.size(), 1u);
  EXPECT_EQ(raised.monitors[0].monitors, screens(2));

  data::RiRididArgs args;
  args.web_engine_path = "/opt/web";
  world().insert_resource(args);
  open(CliArgs{});
  EXPECT_EQ(raised.launchers, 1);
  EXPECT_EQ(logs.count(kSetupLog,
                       "info|Starting RiRidid with 0 rendering windows, opening "
                       "WebApp drawer by default"),
            1u);

  args.web_engine_path.reset();
  args.monitor_index = 1;
  world().insert_resource(args);
  open(CliArgs{});
  ASSERT_EQ(raised.monitors.size(), 2u);
  ASSERT_EQ(raised.monitors[1].monitors.size(), 1u);
  EXPECT_EQ(raised.monitors[1].monitors[0].friendly_name, "Fake Monitor 2");

  args.monitor_index = 7;  // beyond the system's monitors: nothing, silently
  world().insert_resource(args);
  const auto before = logs.lines().size();
  open(CliArgs{});
  EXPECT_EQ(raised.monitors.size(), 2u);
  EXPECT_EQ(logs.lines().size(), before);
}

}  // namespace
}  // namespace xr_stage::stage_plugins::setup
