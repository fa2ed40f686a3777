#include "engine/time/fixed_timestep.h"

#include <algorithm>

namespace engine::time {

FixedTimestep::FixedTimestep(Duration period, std::uint32_t max_steps)
    : period_(period), max_steps_(std::max<std::uint32_t>(max_steps, 1)) {}

std::uint32_t FixedTimestep::advance(Duration delta) {
  if (period_ <= Duration::zero()) return 1;
  if (delta > Duration::zero()) carried_ += delta;
  const auto whole = carried_ / period_;
  const auto steps = static_cast<std::uint32_t>(std::min<decltype(whole)>(whole, max_steps_));
  carried_ -= period_ * steps;
  if (carried_ >= period_) carried_ = carried_ % period_;  // the dropped backlog
  return steps;
}

double FixedTimestep::overstep() const {
  if (period_ <= Duration::zero()) return 0.0;
  return static_cast<double>(carried_.count()) / static_cast<double>(period_.count());
}

app::Condition on_timer(Duration period) {
  return [step = FixedTimestep(period, 1)](ecs::World& w) mutable {
    const auto* t = w.get_resource<Time>();
    return t && step.advance(t->delta()) > 0;
  };
}

}  // namespace engine::time
