#pragma once
// FramePacingPlugin: the frame loop of a windowed app, which draws on demand. After a frame it
// reads the app's FrameDemand: a frame that asked for another (something moves on its own) is
// followed at the next refresh of the monitor the windows are on; otherwise the loop sleeps in
// the window system's event wait until input or a window event arrives, another thread notifies
// the app's FrameWake, or a time a system asked for comes. No frame starts closer than one
// refresh after the one before, so a stream of wakes (a pose at every sensor sample) still makes
// one frame per refresh, and an app whose presentation never waits (a virtual X server) does not
// draw as fast as the CPU allows.

#include <chrono>
#include <cstdint>
#include <functional>

#include "engine/app/app.h"

namespace engine::window {

/// The least time from the start of one frame to the start of the next (a resource; the
/// plugin's system keeps it at the refresh period of the monitor the windows are on).
struct FramePacing {
  std::chrono::nanoseconds least_frame{};
};

class FramePacingPlugin : public app::Plugin {
 public:
  using Clock = std::chrono::steady_clock;
  void build(app::App& app) override;

  /// The rate used when no window is open or the platform gives none, in millihertz.
  std::uint32_t fallback_millihertz = 60000;
  /// The longest sleep without any wake: a frame then runs for the systems that look at
  /// something nothing announces (it is drawn only when what it shows changed).
  std::chrono::nanoseconds longest_idle = std::chrono::seconds(1);
  /// How the runner waits for the next frame's start; empty: the calling thread sleeps.
  std::function<void(Clock::time_point)> wait_until;
};

/// One refresh period at `millihertz` (0 counts as the fallback rate).
std::chrono::nanoseconds refresh_period(std::uint32_t millihertz, std::uint32_t fallback);

}  // namespace engine::window
