#include <chrono>
#include <vector>

#include <gtest/gtest.h>

#include "engine/time/fixed_timestep.h"
#include "engine/time/time.h"

namespace engine::time {
namespace {

using namespace std::chrono_literals;

TEST(FrameTime, manual_frames_advance_delta_elapsed_and_count) {
  app::App app;
  app.add_plugins(TimePlugin{});
  app.insert_resource(TimeUpdateStrategy::manual_duration(10ms));
  std::vector<std::uint64_t> counts;
  app.add_systems(app::Update,
                  [&](ecs::World& w) { counts.push_back(w.resource<Time>().frame_count()); });
  for (int i = 0; i < 3; ++i) app.update();
  const Time& t = app.world().resource<Time>();
  EXPECT_EQ(t.delta(), 10ms);
  EXPECT_EQ(t.elapsed(), 30ms);
  EXPECT_FLOAT_EQ(t.delta_secs(), 0.01f);
  EXPECT_EQ(counts, (std::vector<std::uint64_t>{0, 1, 2}));
  EXPECT_EQ(t.frame_count(), 3u);
}

TEST(FrameTime, measured_first_frame_lasts_nothing) {
  app::App app;
  app.add_plugins(TimePlugin{});
  app.update();
  EXPECT_EQ(app.world().resource<Time>().delta(), Duration::zero());
  app.update();
  EXPECT_GE(app.world().resource<Time>().elapsed(), Duration::zero());
}

TEST(FixedTimestep, hands_out_whole_steps_and_drops_a_stalls_backlog) {
  struct Case {
    Duration period;
    std::uint32_t max_steps;
    std::vector<Duration> deltas;
    std::vector<std::uint32_t> steps;
    double overstep;
  };
  const Case cases[] = {
      {10ms, 8, {25ms, 5ms, 9ms}, {2, 1, 0}, 0.9}, {10ms, 8, {10ms, 10ms}, {1, 1}, 0.0},
      {10ms, 3, {1000ms, 5ms}, {3, 0}, 0.5},  // the stall gives 3 steps, not 100
      {10ms, 8, {-5ms, 10ms}, {0, 1}, 0.0},   // a negative frame length counts as none
      {0ms, 8, {1ms, 0ms}, {1, 1}, 0.0},      // no period: one step per frame
  };
  for (const Case& k : cases) {
    FixedTimestep step(k.period, k.max_steps);
    std::vector<std::uint32_t> got;
    for (Duration d : k.deltas) got.push_back(step.advance(d));
    EXPECT_EQ(got, k.steps) << k.period.count();
    EXPECT_NEAR(step.overstep(), k.overstep, 1e-9) << k.period.count();
  }
}

TEST(FixedTimestep, on_timer_runs_a_system_once_per_period) {
  app::App app;
  app.add_plugins(TimePlugin{});
  app.insert_resource(TimeUpdateStrategy::manual_duration(10ms));
  std::vector<std::uint64_t> ran_in;
  app.add_systems(app::Update, app::system([&](ecs::World& w) {
                                 ran_in.push_back(w.resource<Time>().frame_count());
                               }).run_if(on_timer(25ms)));
  for (int i = 0; i < 8; ++i) app.update();
  EXPECT_EQ(ran_in, (std::vector<std::uint64_t>{2, 4, 7}));
}

}  // namespace
}  // namespace engine::time
