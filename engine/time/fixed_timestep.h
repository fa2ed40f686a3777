#pragma once
// Fixed-timestep helpers: turn variable frame lengths into a whole number of fixed steps, and a run
// condition that lets a system run once per period.

#include <cstdint>

#include "engine/app/schedule.h"
#include "engine/time/time.h"

namespace engine::time {

/// Accumulates frame time and hands it out in steps of one period.
class FixedTimestep {
 public:
  /// A period of zero or less steps once per advance. At most `max_steps` are handed out per
  /// advance; time beyond that is dropped, so a long stall never builds a backlog of steps.
  explicit FixedTimestep(Duration period, std::uint32_t max_steps = 8);

  /// Adds a frame's time; returns how many steps to run now.
  std::uint32_t advance(Duration delta);
  Duration period() const { return period_; }
  /// Time carried into the next step, as a fraction of the period (0 ≤ overstep < 1).
  double overstep() const;

 private:
  Duration period_;
  std::uint32_t max_steps_;
  Duration carried_{};
};

/// Run condition: true in a frame when at least one period of Time has passed since it was last
/// true (several periods in one frame still run the system once).
app::Condition on_timer(Duration period);

}  // namespace engine::time
