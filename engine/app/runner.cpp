#include "engine/app/runner.h"

#include <thread>

namespace engine::app {

void ScheduleRunnerPlugin::build(App& app) {
  if (once) {
    app.set_runner([](App& a) {
      a.update();
      return a.should_exit().value_or(AppExit::success());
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
