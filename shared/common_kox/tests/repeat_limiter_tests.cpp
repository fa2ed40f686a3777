#include "shared/common_kox/repeat_limiter.h"

#include <gtest/gtest.h>

namespace common_kox {
namespace {

using namespace std::chrono_literals;

TEST(RepeatLimiter, says_the_first_at_once_and_the_repeats_once_a_period_with_their_count) {
  RepeatLimiter limiter(1s);
  const auto t0 = RepeatLimiter::Clock::time_point{} + 1h;
  struct Case {
    std::chrono::milliseconds at;
    std::size_t times;
    std::optional<std::size_t> said;
  };
  const Case cases[] = {
      {0ms, 1, 1},      // the first is said at once
      {10ms, 1, {}},    // repeats within the period wait
      {500ms, 3, {}},   //
      {1000ms, 1, 5},   // a period on: everything since, this one included
      {1999ms, 2, {}},  //
      {5000ms, 1, 3},   // a long quiet spell: said at once again
  };
  for (const auto& c : cases) {
    EXPECT_EQ(limiter.note(c.times, t0 + c.at), c.said) << "at " << c.at.count() << " ms";
  }
}

}  // namespace
}  // namespace common_kox
