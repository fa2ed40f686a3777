#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/app/frame_demand.h"
#include "engine/app/frame_wake.h"
#include "engine/input/keyboard.h"
#include "engine/input/mouse.h"
#include "engine/window/fake_backend.h"
#include "engine/window/frame_pacing.h"
#include "engine/window/window_plugin.h"
#include "shared/test_support/eventually.h"

namespace engine::window {
namespace {

using namespace std::chrono_literals;

Monitor monitor(glm::ivec2 pos, std::optional<std::uint32_t> mhz) {
  Monitor m;
  m.physical_position = pos;
  m.physical_width = 1920;
  m.physical_height = 1080;
  m.refresh_rate_millihertz = mhz;
  return m;
}

// An app on a fake desktop of three monitors side by side: 60 Hz, 144 Hz, and one that gives no
// rate; no window until a test opens one.
struct Desktop {
  std::shared_ptr<FakeWindowBackend> fake = std::make_shared<FakeWindowBackend>();
  app::App app;
  std::vector<ecs::Entity> monitors;

  explicit Desktop(FramePacingPlugin pacing = {}) {
    fake->add_monitor(monitor({0, 0}, 60000), true);
    fake->add_monitor(monitor({1920, 0}, 144000));
    fake->add_monitor(monitor({3840, 0}, std::nullopt));
    WindowPlugin windows;
    windows.primary_window.reset();
    windows.backend = [f = fake] { return f; };
    app.add_plugins(std::move(windows), std::move(pacing));
    app.update();
    for (auto [e, m] : app.world().query<const Monitor>()) monitors.push_back(e);
    std::sort(monitors.begin(), monitors.end(), [&](auto a, auto b) {
      return app.world().get<Monitor>(a)->physical_position.x <
             app.world().get<Monitor>(b)->physical_position.x;
    });
  }
  ecs::Entity open_fullscreen_on(std::size_t monitor) {
    Window w;
    w.mode = WindowMode::borderless_fullscreen(MonitorSelection::of(monitors.at(monitor)));
    return app.world().spawn(w);
  }
  std::chrono::nanoseconds least_frame() { return app.world().resource<FramePacing>().least_frame; }
};

TEST(FramePacing, frames_follow_the_refresh_of_the_monitor_the_windows_are_on) {
  Desktop d;
  EXPECT_EQ(d.least_frame(), 16'666'666ns);  // no window: 60 Hz
  const auto window = d.open_fullscreen_on(1);
  d.app.update();
  d.app.update();
  EXPECT_EQ(d.least_frame(), 6'944'444ns);  // 144 Hz
  // A second window on the 60 Hz monitor does not slow the faster one down.
  d.open_fullscreen_on(0);
  d.app.update();
  d.app.update();
  EXPECT_EQ(d.least_frame(), 6'944'444ns);
  d.app.world().get_mut<Window>(window)->mode =
      WindowMode::borderless_fullscreen(MonitorSelection::of(d.monitors.at(2)));
  d.app.update();
  d.app.update();
  EXPECT_EQ(d.least_frame(), 16'666'666ns);  // the other one's 60 Hz; the third gives none
}

TEST(FramePacing, a_monitor_without_a_rate_paces_at_the_fallback) {
  FramePacingPlugin pacing;
  pacing.fallback_millihertz = 30000;
  Desktop d(std::move(pacing));
  d.open_fullscreen_on(2);
  d.app.update();
  d.app.update();
  EXPECT_EQ(d.least_frame(), 33'333'333ns);
}

TEST(FramePacing, the_runner_starts_frames_one_period_apart_until_the_app_exits) {
  std::vector<FramePacingPlugin::Clock::time_point> waits;
  FramePacingPlugin pacing;
  // Waits for nothing: the frames run as fast as they can and only the asked starts are seen.
  pacing.wait_until = [&](FramePacingPlugin::Clock::time_point t) { waits.push_back(t); };
  Desktop d(std::move(pacing));
  d.open_fullscreen_on(1);
  int frames = 0;
  // Something moves on its own: every frame asks for the next one.
  d.app.add_systems(app::Update, [&frames](ecs::World& w) {
    app::request_next_frame(w);
    if (++frames == 6) w.write_message(app::AppExit::success());
  });
  EXPECT_EQ(d.app.run(), app::AppExit::success());
  ASSERT_EQ(waits.size(), 5u);  // none after the frame that asked to exit
  for (std::size_t i = 1; i < waits.size(); ++i) EXPECT_EQ(waits[i] - waits[i - 1], 6'944'444ns);
}

// Input that comes while the loop sleeps is handled at once: the loop waits on the window
// system's events, not on a timer (the idle limit here is an hour).
TEST(FramePacing, input_during_the_idle_sleep_wakes_the_loop) {
  struct Case {
    const char* name;
    BackendEvent event;
  };
  const Case cases[] = {
      {"key", backend_event::Key{1, input::KeyCode::KeyA, true, false}},
      {"click", backend_event::MouseButton{1, input::MouseButton::Left, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FramePacingPlugin pacing;
    pacing.longest_idle = std::chrono::hours(1);
    Desktop d(std::move(pacing));
    d.open_fullscreen_on(0);
    std::atomic<int> frames{0};
    d.app.add_systems(app::Update, [&frames](ecs::World& w) {
      ++frames;
      const bool input = !w.read_messages<input::KeyboardInput>().empty() ||
                         !w.read_messages<input::MouseButtonInput>().empty();
      if (input) w.write_message(app::AppExit::success());
    });
    std::jthread loop([&] { EXPECT_EQ(d.app.run(), app::AppExit::success()); });
    // Asleep: the window is open, its first frames ran and none asked for another.
    ASSERT_TRUE(test_support::eventually([&] { return frames.load() >= 2; }));
    d.fake->push_event(c.event);
    loop.join();
  }
}

// A notify from another thread (a new pose, a captured frame) wakes the sleeping loop too.
TEST(FramePacing, a_frame_wake_from_another_thread_runs_a_frame) {
  FramePacingPlugin pacing;
  pacing.longest_idle = std::chrono::hours(1);
  Desktop d(std::move(pacing));
  const app::FrameWake wake = d.app.world().resource<app::FrameWake>();
  std::atomic<int> frames{0};
  d.app.add_systems(app::Update, [&frames](ecs::World& w) {
    if (++frames == 3) w.write_message(app::AppExit::success());
  });
  std::jthread loop([&] { d.app.run(); });
  for (int seen = 1; seen < 3; ++seen) {
    ASSERT_TRUE(test_support::eventually([&] { return frames.load() >= seen; }));
    wake.notify();
  }
  loop.join();
  EXPECT_EQ(frames.load(), 3);
}

}  // namespace
}  // namespace engine::window
