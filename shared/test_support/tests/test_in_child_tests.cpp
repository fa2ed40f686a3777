#include "shared/test_support/test_in_child.h"

#include <gtest/gtest-spi.h>

namespace test_support {
namespace {

// What the outcome of a child with this status and output makes of the current test: the type
// of the first result it reports, none for a pass.
std::optional<::testing::TestPartResult::Type> outcome_of(std::optional<int> status,
                                                          const std::string& out) {
  ::testing::TestPartResultArray results;
  {
    ::testing::ScopedFakeTestPartResultReporter reporter(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
    take_child_outcome(status, out, "");
  }
  if (results.size() == 0) return std::nullopt;
  return results.GetTestPartResult(0).type();
}

TEST(TestInChild, only_a_child_that_ran_and_passed_the_one_test_passes) {
  using Type = ::testing::TestPartResult::Type;
  struct Case {
    const char* what;
    std::optional<int> status;
    std::string out;
    std::optional<Type> result;  // none: a pass
  };
  const Case cases[] = {
      {"passed", 0, "[==========] 1 test from 1 test suite ran.\n[  PASSED  ] 1 test.\n", {}},
      {"no test matched", 0,
       "[==========] 0 tests from 0 test suites ran.\n[  PASSED  ] 0 tests.\n",
       Type::kNonFatalFailure},
      {"skipped", 0, "[  PASSED  ] 0 tests.\n[  SKIPPED ] 1 test, listed below:\n", Type::kSkip},
      {"failed", 1, "[  FAILED  ] 1 test, listed below:\n", Type::kNonFatalFailure},
      {"never ended", std::nullopt, "", Type::kNonFatalFailure},
  };
  for (const auto& c : cases) EXPECT_EQ(outcome_of(c.status, c.out), c.result) << c.what;
}

}  // namespace
}  // namespace test_support
