#pragma once
// For tests: an app stepped as its frames-on-demand loop would run it, on a simulated clock.
// After each frame the next one comes one refresh later when the frame asked for the next
// refresh, at the time it asked for (no sooner than a refresh) when it set one, and otherwise
// not at all: the loop would sleep until an event, which a test gives by stepping again.

#include <algorithm>
#include <chrono>

#include "engine/app/app.h"
#include "engine/app/frame_demand.h"
#include "engine/time/time.h"

namespace engine::time {

/// What a stretch of on-demand frames did.
struct DemandSteps {
  int frames = 0;       // frames that ran
  int drawn = 0;        // frames that asked to be drawn
  bool asleep = false;  // the last frame asked for nothing: the loop sleeps until an event
  Duration elapsed{};   // simulated time from the first frame's start to the last one's
};

/// Runs `app` (which has the TimePlugin) from now for at most `span` of simulated time; the
/// first frame runs at once, as after an event that woke the loop.
inline DemandSteps run_on_demand(app::App& app, Duration span,
                                 Duration refresh = std::chrono::nanoseconds(16'666'667)) {
  using Clock = app::FrameDemand::Clock;
  auto& world = app.world();
  if (!world.has_resource<app::FrameDemand>()) world.insert_resource(app::FrameDemand{});
  DemandSteps steps;
  Duration gap = refresh;
  for (;;) {
    world.resource_mut<TimeUpdateStrategy>() = TimeUpdateStrategy::manual_duration(gap);
    world.resource_mut<app::FrameDemand>() = app::FrameDemand{};
    app.update();
    ++steps.frames;
    const app::FrameDemand demand = world.resource<app::FrameDemand>();
    if (demand.draw) ++steps.drawn;
    if (demand.again) {
      gap = refresh;
    } else if (demand.update_by) {
      gap = std::max<Duration>(refresh, *demand.update_by - Clock::now());
    } else {
      steps.asleep = true;
      return steps;
    }
    if (steps.elapsed + gap > span) return steps;
    steps.elapsed += gap;
  }
}

}  // namespace engine::time
