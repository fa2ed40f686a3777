#pragma once
// ScheduleRunnerPlugin: the frame loop of an app without a window. It runs the frames on the
// calling thread, once or until an exit request, optionally paced to a least frame duration.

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
  /// Runs a single frame.
  static ScheduleRunnerPlugin run_once() { return ScheduleRunnerPlugin(true, {}); }

  ScheduleRunnerPlugin() = default;
  void build(App& app) override;

  bool once = false;
  std::chrono::nanoseconds wait{};

 private:
  ScheduleRunnerPlugin(bool run_once, std::chrono::nanoseconds least_frame)
      : once(run_once), wait(least_frame) {}
};

}  // namespace engine::app
