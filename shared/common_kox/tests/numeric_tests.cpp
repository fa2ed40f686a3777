#include "shared/common_kox/numeric.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace common_kox {
namespace {

constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(SaturatingCast, out_of_range_and_nan_values_clamp_instead_of_being_undefined) {
  struct Case {
    float in;
    std::uint32_t as_u32;
    std::int32_t as_i32;
  };
  const Case cases[] = {
      {0.0f, 0, 0},
      {1.9f, 1, 1},
      {-1.9f, 0, -1},
      {kNan, 0, 0},
      {kInf, 4294967295u, 2147483647},
      {-kInf, 0, -2147483647 - 1},
      {4294967296.0f, 4294967295u, 2147483647},
      {4294967040.0f, 4294967040u, 2147483647},
      {-3.0e9f, 0, -2147483647 - 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(saturating_cast<std::uint32_t>(c.in), c.as_u32) << c.in;
    EXPECT_EQ(saturating_cast<std::int32_t>(c.in), c.as_i32) << c.in;
  }
}

TEST(SaturatingCast, wide_targets_keep_their_extremes) {
  EXPECT_EQ(saturating_cast<std::int64_t>(1.0e30), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(saturating_cast<std::uint64_t>(-1.0), 0u);
  EXPECT_EQ(saturating_cast<std::uint8_t>(300.0f), 255);
}

TEST(SaturatingFloor, rounds_down_before_clamping) {
  EXPECT_EQ(saturating_floor<std::int32_t>(-0.5f), -1);
  EXPECT_EQ(saturating_floor<std::uint32_t>(2.99f), 2u);
  EXPECT_EQ(saturating_floor<std::uint32_t>(kNan), 0u);
}

TEST(UnitClamp, keeps_zero_to_one_and_sends_nan_to_zero) {
  EXPECT_EQ(unit_clamp(0.25f), 0.25f);
  EXPECT_EQ(unit_clamp(-2.0f), 0.0f);
  EXPECT_EQ(unit_clamp(7.0f), 1.0f);
  EXPECT_EQ(unit_clamp(kNan), 0.0f);
}

}  // namespace
}  // namespace common_kox
