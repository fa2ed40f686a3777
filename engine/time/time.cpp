#include "engine/time/time.h"

namespace engine::time {

namespace {

// The clock reading of the previous frame; none before the first.
struct LastInstant {
  std::optional<std::chrono::steady_clock::time_point> at;
};

// Moves Time on by the measured or the chosen frame length; the first measured frame lasts 0.
void update_time(ecs::World& w) {
  const auto& strategy = w.resource<TimeUpdateStrategy>();
  auto& last = w.local<LastInstant>();
  const auto now = std::chrono::steady_clock::now();
  Duration delta{};
  if (strategy.manual) {
    delta = *strategy.manual;
  } else if (last.at) {
    delta = std::chrono::duration_cast<Duration>(now - *last.at);
  }
  last.at = now;
  w.resource_mut<Time>().advance_by(delta);
}

// Counts the frame as completed.
void count_frame(ecs::World& w) { w.resource_mut<Time>().count_frame(); }

}  // namespace

void TimePlugin::build(app::App& app) {
  app.init_resource<Time>();
  app.init_resource<TimeUpdateStrategy>();
  app.add_systems(app::First,
                  app::system(update_time).after("update_messages").named("update_time"));
  app.add_systems(app::Last, app::system(count_frame).named("count_frame"));
}

}  // namespace engine::time
