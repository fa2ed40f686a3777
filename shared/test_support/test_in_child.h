#pragma once
// Running the current test again in a child of this test program (on a display of its own, say),
// and taking the child's outcome for the test's own: it passes only when the child ran exactly
// this test and the test passed. A child that skipped makes the test a skip, and one whose filter
// matched nothing a failure, though either ends with status 0.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace test_support {

/// The arguments that make a child of this program run the current test alone, with output that
/// `take_child_outcome` can read.
inline std::vector<std::string> current_test_arguments() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  return {std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name(),
          "--gtest_color=no", "--gtest_brief=0"};
}

/// Fails the current test unless the child (its exit `status` and standard output `out`) ran one
/// test and passed it; skips it where the child skipped.
inline void take_child_outcome(std::optional<int> status, const std::string& out,
                               const std::string& err) {
  if (status == 0 && out.find("[  SKIPPED ] 1 test") != std::string::npos) {
    GTEST_SKIP() << "skipped in its child:\n" << out;
  }
  EXPECT_EQ(status, std::optional<int>(0)) << out << "\n" << err;
  EXPECT_NE(out.find("[  PASSED  ] 1 test."), std::string::npos)
      << "the child ran no test, or not only this one:\n"
      << out;
}

}  // namespace test_support
