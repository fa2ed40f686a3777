#include "engine/window/frame_pacing.h"

#include <algorithm>
#include <optional>
#include <thread>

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

}  // namespace

std::chrono::nanoseconds refresh_period(std::uint32_t millihertz, std::uint32_t fallback) {
  const std::uint32_t rate = millihertz > 0 ? millihertz : std::max<std::uint32_t>(fallback, 1);
  return std::chrono::nanoseconds(1'000'000'000'000LL / rate);
}

void FramePacingPlugin::build(app::App& app) {
  const std::uint32_t fallback = fallback_millihertz;
  app.world().insert_resource(FramePacing{refresh_period(0, fallback)});
  // After the windows were opened and moved this frame.
  app.add_systems(app::Last, app::system([fallback](ecs::World& world) {
                               const auto period = refresh_period(
                                   windows_refresh_millihertz(world).value_or(0), fallback);
                               if (world.resource<FramePacing>().least_frame != period) {
                                 world.resource_mut<FramePacing>().least_frame = period;
                               }
                             }).named("engine::window::frame_pacing"));
  app.set_runner([wait = wait_until](app::App& a) {
    using Clock = FramePacingPlugin::Clock;
    auto next = Clock::now();
    for (;;) {
      a.update();
      if (auto exit = a.should_exit()) return *exit;
      const auto* pacing = a.world().get_resource<FramePacing>();
      const auto least = pacing ? pacing->least_frame : std::chrono::nanoseconds{};
      // On a fixed beat; a frame that ran late starts the beat again instead of rushing.
      next += least;
      const auto now = Clock::now();
      if (next <= now) {
        next = now;
        continue;
      }
      if (wait) {
        wait(next);
      } else {
        std::this_thread::sleep_until(next);
      }
    }
  });
}

}  // namespace engine::window
