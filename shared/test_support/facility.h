#pragma once
// Skipping a test for want of a facility that scripts/bootstrap installs (Vulkan on lavapipe,
// Xvfb, Xorg's dummy driver, xdotool, xterm, ffmpeg, the default font). Where
// ORVELXR_REQUIRE_FACILITIES is set, as CI sets it, such a skip fails the test instead: a missing
// install step must not hide in a green run.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace test_support {

/// The variable that turns a facility skip into a failure.
inline constexpr const char* kRequireFacilities = "ORVELXR_REQUIRE_FACILITIES";

inline ::testing::TestPartResult::Type facility_skip_result() {
  const char* required = std::getenv(kRequireFacilities);
  const bool fail = required != nullptr && *required != '\0' && std::strcmp(required, "0") != 0;
  return fail ? ::testing::TestPartResult::kFatalFailure : ::testing::TestPartResult::kSkip;
}

}  // namespace test_support

/// As GTEST_SKIP(), for a missing facility: a failure where facilities are required. Stream the
/// reason after it.
#define ORVELXR_FACILITY_SKIP() \
  return GTEST_MESSAGE_("A facility is missing", ::test_support::facility_skip_result())
