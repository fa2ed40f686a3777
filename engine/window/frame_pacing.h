#pragma once
// FramePacingPlugin: frames start no closer together than one refresh of the monitor the app's
// windows are on, so an app whose presentation does not wait for the display (a virtual X
// server, a swapchain image that is never waited for) does not draw as fast as the CPU allows.
// Where presentation does wait, the frame has already taken its refresh and no pause is added.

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
  /// How the runner waits for the next frame's start; empty: the calling thread sleeps.
  std::function<void(Clock::time_point)> wait_until;
};

/// One refresh period at `millihertz` (0 counts as the fallback rate).
std::chrono::nanoseconds refresh_period(std::uint32_t millihertz, std::uint32_t fallback);

}  // namespace engine::window
