#pragma once
// A condition that can repeat thousands of times a second (a full queue, a failing accept) is
// said at most once a period, with the number of times it happened since it was last said.

#include <chrono>
#include <cstddef>
#include <mutex>
#include <optional>
#include <utility>

namespace common_kox {

class RepeatLimiter {
 public:
  using Clock = std::chrono::steady_clock;

  explicit RepeatLimiter(Clock::duration period = std::chrono::seconds(1)) : period_(period) {}

  /// Counts `times` more occurrences. When the condition may be said now: the count to say
  /// (everything since it was last said), and the counting starts again. Otherwise nothing.
  std::optional<std::size_t> note(std::size_t times = 1, Clock::time_point now = Clock::now()) {
    std::lock_guard lock(mutex_);
    unsaid_ += times;
    if (said_ && now - *said_ < period_) return std::nullopt;
    said_ = now;
    return std::exchange(unsaid_, 0);
  }

 private:
  std::mutex mutex_;
  Clock::duration period_;
  std::optional<Clock::time_point> said_;
  std::size_t unsaid_ = 0;
};

}  // namespace common_kox
