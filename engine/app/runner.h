#pragma once
// ScheduleRunnerPlugin: the frame loop of an app without a window. It runs the frames on the
// calling thread, once or until an exit request, optionally paced to a least frame duration, or
// woken between frames through the app's FrameWake.

#include <chrono>

#include "engine/app/app.h"

namespace engine::app {

/// Sets the app's runner: one frame, or a loop with an optional least frame duration.
class ScheduleRunnerPlugin : public Plugin {
 public:
  /// Loops until an exit request, starting frames no closer together than `wait` (0: no pacing).
  static ScheduleRunnerPlugin run_loop(std::chrono::nanoseconds wait = {}) {
    return ScheduleRunnerPlugin(false, wait);
  }
  /// Loops until an exit request; between frames it sleeps until the app's `FrameWake` is
  /// notified, but no longer than `longest_idle` after the last frame began. Inserts the
  /// `FrameWake` resource when the app has none.
  static ScheduleRunnerPlugin run_loop_woken(std::chrono::nanoseconds longest_idle) {
    ScheduleRunnerPlugin plugin(false, longest_idle);
    plugin.woken = true;
    return plugin;
  }
  /// Runs a single frame.
  static ScheduleRunnerPlugin run_once() { return ScheduleRunnerPlugin(true, {}); }

  ScheduleRunnerPlugin() = default;
  void build(App& app) override;

  bool once = false;
  bool woken = false;
  std::chrono::nanoseconds wait{};

 private:
  ScheduleRunnerPlugin(bool run_once, std::chrono::nanoseconds least_frame)
      : once(run_once), wait(least_frame) {}
};

}  // namespace engine::app
