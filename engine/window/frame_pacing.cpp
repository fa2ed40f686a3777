#include "engine/window/frame_pacing.h"

#include <algorithm>
#include <optional>
#include <thread>

#include "engine/app/frame_demand.h"
#include "engine/app/frame_wake.h"
#include "engine/window/registry.h"
#include "engine/window/window.h"
#include "engine/window/window_plugin.h"

namespace engine::window {
namespace {

// The fastest refresh rate among the monitors the open windows are on; none when no open
// window's monitor gives a rate.
std::optional<std::uint32_t> windows_refresh_millihertz(ecs::World& world) {
  const auto* registry = world.get_resource<detail::WindowRegistry>();
  if (!registry) return std::nullopt;
  std::optional<std::uint32_t> fastest;
  for (auto [e, window] : world.query<const Window>()) {
    if (!registry->open(e)) continue;
    const MonitorSelection selection = window.mode.kind == WindowMode::Kind::BorderlessFullscreen
                                           ? window.mode.monitor
                                           : MonitorSelection::current();
    const auto id = detail::resolve_monitor(*registry, selection, window);
    if (!id) continue;
    for (const auto& [info, monitor] : registry->monitors) {
      if (info.id != *id || !info.monitor.refresh_rate_millihertz) continue;
      const std::uint32_t rate = *info.monitor.refresh_rate_millihertz;
      if (rate > 0) fastest = std::max(fastest.value_or(0), rate);
    }
  }
  return fastest;
}

// Sleeps until the window system has an event, `wake` is notified, or `deadline`.
void sleep_until_event(ecs::World& world, const app::FrameWake& wake,
                       std::chrono::steady_clock::time_point deadline) {
  if (wake.take()) return;
  const auto* backend = world.get_resource<WindowBackendResource>();
  if (backend && backend->backend) {
    backend->backend->wait_events(deadline);
    (void)wake.take();  // the wait saw it too
  } else {
    (void)wake.wait_until(deadline);
  }
}

}  // namespace

std::chrono::nanoseconds refresh_period(std::uint32_t millihertz, std::uint32_t fallback) {
  const std::uint32_t rate = millihertz > 0 ? millihertz : std::max<std::uint32_t>(fallback, 1);
  return std::chrono::nanoseconds(1'000'000'000'000LL / rate);
}

void FramePacingPlugin::build(app::App& app) {
  const std::uint32_t fallback = fallback_millihertz;
  ecs::World& world = app.world();
  world.insert_resource(FramePacing{refresh_period(0, fallback)});
  world.insert_resource(app::FrameDemand{.draw = true});
  if (!world.has_resource<app::FrameWake>()) world.insert_resource(app::FrameWake{});
  if (const auto* backend = world.get_resource<WindowBackendResource>();
      backend && backend->backend) {
    world.resource<app::FrameWake>().set_interrupt(backend->backend->waker());
  }
  // After the windows were opened and moved this frame.
  app.add_systems(app::Last, app::system([fallback](ecs::World& w) {
                               const auto period = refresh_period(
                                   windows_refresh_millihertz(w).value_or(0), fallback);
                               if (w.resource<FramePacing>().least_frame != period) {
                                 w.resource_mut<FramePacing>().least_frame = period;
                               }
                             }).named("engine::window::frame_pacing"));
  app.set_runner([wait = wait_until, idle = longest_idle](app::App& a) {
    using Clock = FramePacingPlugin::Clock;
    const auto paced_wait = [&](Clock::time_point until) {
      if (wait) {
        wait(until);
      } else {
        std::this_thread::sleep_until(until);
      }
    };
    const app::FrameWake wake = a.world().resource<app::FrameWake>();
    bool again = false;
    auto beat = Clock::now();
    for (;;) {
      a.world().resource_mut<app::FrameDemand>() = app::FrameDemand{};
      a.update();
      if (auto exit = a.should_exit()) return *exit;
      const app::FrameDemand demand = a.world().resource<app::FrameDemand>();
      const auto* pacing = a.world().get_resource<FramePacing>();
      beat += pacing ? pacing->least_frame : std::chrono::nanoseconds{};
      again = demand.again;
      if (!again)
        sleep_until_event(a.world(), wake, demand.update_by.value_or(Clock::now() + idle));
      // On a fixed beat; a frame that ran late, or comes after a sleep, starts the beat again.
      const auto now = Clock::now();
      if (beat <= now) {
        beat = now;
        continue;
      }
      paced_wait(beat);
    }
  });
}

}  // namespace engine::window
