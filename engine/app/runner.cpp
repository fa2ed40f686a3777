#include "engine/app/runner.h"

#include <thread>

#include "engine/app/frame_wake.h"

namespace engine::app {

void ScheduleRunnerPlugin::build(App& app) {
  if (once) {
    app.set_runner([](App& a) {
      a.update();
      return a.should_exit().value_or(AppExit::success());
    });
    return;
  }
  if (woken) {
    if (!app.world().has_resource<FrameWake>()) app.insert_resource(FrameWake{});
    app.set_runner([longest = wait](App& a) {
      const FrameWake wake = a.world().resource<FrameWake>();
      for (;;) {
        const auto start = std::chrono::steady_clock::now();
        a.update();
        if (auto exit = a.should_exit()) return *exit;
        (void)wake.wait_until(start + longest);
      }
    });
    return;
  }
  app.set_runner([least = wait](App& a) {
    for (;;) {
      const auto start = std::chrono::steady_clock::now();
      a.update();
      if (auto exit = a.should_exit()) return *exit;
      if (least > std::chrono::nanoseconds::zero()) std::this_thread::sleep_until(start + least);
    }
  });
}

}  // namespace engine::app
