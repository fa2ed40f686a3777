#pragma once
// FrameDemand: what the systems of a frame ask of the frames after it. A loop that draws on
// demand reads it after each frame: another frame at the next refresh while an animation or a
// transition is in progress, an update by a given time for a timer, and otherwise a sleep until
// an event. `draw` makes the renderer draw this frame even when nothing it extracts changed.

#include <algorithm>
#include <chrono>
#include <optional>

#include "engine/app/frame_wake.h"
#include "engine/ecs/world.h"

namespace engine::app {

struct FrameDemand {
  using Clock = std::chrono::steady_clock;
  /// Draw this frame (input arrived, a window was exposed or resized).
  bool draw = false;
  /// Run the next frame at the next refresh (something moves on its own); it is drawn when it
  /// shows something new.
  bool again = false;
  /// Run a frame no later than this.
  std::optional<Clock::time_point> update_by;
};

/// This frame is drawn.
inline void request_draw(ecs::World& world) {
  if (auto* d = world.get_resource<FrameDemand>(); d && !d->draw) {
    world.resource_mut<FrameDemand>().draw = true;
  }
}

/// The next frame runs at the next refresh.
inline void request_next_frame(ecs::World& world) {
  if (auto* d = world.get_resource<FrameDemand>(); d && !d->again) {
    world.resource_mut<FrameDemand>().again = true;
  }
}

/// A frame runs no later than `at`.
inline void request_update_by(ecs::World& world, FrameDemand::Clock::time_point at) {
  auto* d = world.get_resource<FrameDemand>();
  if (!d || (d->update_by && *d->update_by <= at)) return;
  world.resource_mut<FrameDemand>().update_by = at;
}

/// A frame runs no later than `after` from now: a timer's or a delay's deadline (a scheduled
/// wake). A deadline already passed asks for the next refresh.
template <class Rep, class Period>
void request_update_in(ecs::World& world, std::chrono::duration<Rep, Period> after) {
  const auto wait = std::chrono::duration_cast<FrameDemand::Clock::duration>(after);
  request_update_by(world,
                    FrameDemand::Clock::now() + std::max(wait, FrameDemand::Clock::duration{}));
}

/// The same for a delay in seconds.
inline void request_update_in_secs(ecs::World& world, double seconds) {
  request_update_in(world, std::chrono::duration<double>(seconds));
}

/// A callable that wakes the app's loop from any thread; empty when the app has no FrameWake.
inline std::function<void()> frame_notifier(const ecs::World& world) {
  const auto* wake = world.get_resource<FrameWake>();
  return wake ? wake->notifier() : std::function<void()>{};
}

/// Every value that arrives on `receiver` (a channel's receiving end) wakes the app's loop.
template <class Receiver>
void wake_on_arrival(const ecs::World& world, const Receiver& receiver) {
  if (auto notify = frame_notifier(world)) receiver.on_arrival(std::move(notify));
}

}  // namespace engine::app
