#include "platform/linux/xrandr_layout.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace platform::xrandr {
namespace {

std::array<std::uint8_t, 128> edid_with(std::size_t offset, std::uint8_t tag, const char* text) {
  std::array<std::uint8_t, 128> edid{};
  const std::uint8_t header[] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
  std::memcpy(edid.data(), header, sizeof header);
  // A detailed timing descriptor (non-zero clock) in the first slot, as real EDIDs have.
  edid[54] = 0x02;
  edid[55] = 0x3A;
  if (offset != 54) edid[offset] = 0;
  edid[offset + 1] = 0;
  edid[offset + 2] = 0;
  edid[offset + 3] = tag;
  std::memset(edid.data() + offset + 5, ' ', 13);
  std::memcpy(edid.data() + offset + 5, text, std::strlen(text));
  return edid;
}

TEST(EdidMonitorName, reads_the_name_descriptor) {
  struct Case {
    std::size_t offset;
    std::uint8_t tag;
    const char* text;
    std::string expected;
  };
  const Case cases[] = {
      {72, 0xFC, "DELL U2720Q\n", "DELL U2720Q"},
      {108, 0xFC, "LG HDR 4K\n", "LG HDR 4K"},
      {90, 0xFC, "THIRTEENCHARS", "THIRTEENCHARS"},  // a full field has no line feed
      {72, 0xFF, "SERIAL123\n", ""},                 // the serial number descriptor is no name
      {72, 0xFC, "Caf\xE9\n", "Caf?"},               // not ASCII: kept out of the UTF-8 records
  };
  for (const auto& c : cases) {
    const auto edid = edid_with(c.offset, c.tag, c.text);
    EXPECT_EQ(edid_monitor_name(edid), c.expected) << c.text;
  }
}

TEST(EdidMonitorName, rejects_short_or_headerless_blocks) {
  auto edid = edid_with(72, 0xFC, "NAME\n");
  EXPECT_EQ(edid_monitor_name(std::span(edid).first(127)), "");
  edid[0] = 0x01;
  EXPECT_EQ(edid_monitor_name(edid), "");
  // The detailed timing in slot 54 is never read as a name, whatever its bytes.
  auto timing = edid_with(72, 0xFF, "X\n");
  timing[57] = 0xFC;
  EXPECT_EQ(edid_monitor_name(timing), "");
}

TEST(ModeRefreshRate, follows_the_timings) {
  struct Case {
    std::uint64_t clock;
    std::uint32_t h_total, v_total;
    bool interlace, double_scan;
    float expected;
  };
  const Case cases[] = {
      {148'500'000, 2200, 1125, false, false, 60.0f},
      {74'250'000, 2200, 1125, true, false, 60.0f},  // interlaced: two fields per frame
      {25'175'000, 800, 525, false, true, 29.97f},
      {0, 2200, 1125, false, false, 0.0f},  // Xvfb's modes carry no timings
      {148'500'000, 0, 1125, false, false, 0.0f},
      {148'500'000, 2200, 0, false, false, 0.0f},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(mode_refresh_rate(c.clock, c.h_total, c.v_total, c.interlace, c.double_scan),
                c.expected, 0.01f)
        << c.clock << " " << c.h_total << "x" << c.v_total;
  }
}

TEST(RotationDegrees, maps_the_rotation_bits) {
  EXPECT_EQ(rotation_degrees(1), 0.0f);
  EXPECT_EQ(rotation_degrees(2), 90.0f);
  EXPECT_EQ(rotation_degrees(4), 180.0f);
  EXPECT_EQ(rotation_degrees(8), 270.0f);
  EXPECT_EQ(rotation_degrees(2 | 16), 90.0f);  // reflected X
  EXPECT_EQ(rotation_degrees(0), 0.0f);
  EXPECT_EQ(rotation_degrees(2 | 4), 0.0f);  // not a valid mask
}

TEST(ScaleFromDpi, divides_by_ninety_six) {
  EXPECT_EQ(scale_from_dpi(std::nullopt), 1.0);
  EXPECT_EQ(scale_from_dpi("96"), 1.0);
  EXPECT_EQ(scale_from_dpi("192"), 2.0);
  EXPECT_EQ(scale_from_dpi(" 144\t"), 1.5);
  EXPECT_EQ(scale_from_dpi("120.0"), 1.25);
  for (const char* bad : {"", "0", "-96", "nan", "inf", "96dpi", "lots"}) {
    EXPECT_EQ(scale_from_dpi(bad), 1.0) << bad;
  }
}

TEST(PlanLayout, keeps_an_arrangement_that_fits) {
  const ScreenLimits limits{8, 8, 8192, 8192};
  auto plan = plan_layout({{1, 0, 0, 1920, 1080}, {2, 1920, 0, 1280, 1024}}, limits, 3200, 1080);
  ASSERT_TRUE(plan);
  EXPECT_EQ(*plan, (LayoutPlan{{{1, 0, 0, 1920, 1080}, {2, 1920, 0, 1280, 1024}}, 3200, 1080}));
}

TEST(PlanLayout, shifts_negative_positions_to_the_origin_and_fits_the_screen) {
  const ScreenLimits limits{8, 8, 8192, 8192};
  // The second display moves to the left of and above the first.
  auto plan =
      plan_layout({{1, 0, 0, 1920, 1080}, {2, -1280, -200, 1280, 1024}}, limits, 3200, 1080);
  ASSERT_TRUE(plan);
  EXPECT_EQ(*plan, (LayoutPlan{{{1, 1280, 200, 1920, 1080}, {2, 0, 0, 1280, 1024}}, 3200, 1280}));

  // A gap away from the origin is kept; the screen shrinks when displays move closer.
  plan = plan_layout({{1, 100, 0, 1920, 1080}}, limits, 3200, 1080);
  ASSERT_TRUE(plan);
  EXPECT_EQ(plan->screen_width, 2020u);
  EXPECT_EQ(plan->screen_height, 1080u);

  // Never below the server's minimum.
  plan = plan_layout({{1, 0, 0, 4, 4}}, limits, 3200, 1080);
  ASSERT_TRUE(plan);
  EXPECT_EQ(plan->screen_width, 8u);
}

TEST(PlanLayout, refuses_what_the_server_cannot_hold) {
  const ScreenLimits limits{8, 8, 1920, 1080};
  auto plan = plan_layout({{1, 100, 50, 1920, 1080}}, limits, 1920, 1080);
  ASSERT_FALSE(plan);
  EXPECT_EQ(plan.error().code, display_change_code::kBadMode);
  EXPECT_EQ(plan.error().kind, ErrorKind::Refused);

  plan = plan_layout({{1, 40000, 0, 1920, 1080}}, ScreenLimits{}, 1920, 1080);
  ASSERT_FALSE(plan);
  EXPECT_EQ(plan.error().code, display_change_code::kBadParam);

  // Extreme 32-bit positions neither overflow nor pass.
  plan = plan_layout({{1, INT32_MIN, 0, 1920, 1080}, {2, INT32_MAX, 0, 1920, 1080}}, ScreenLimits{},
                     1920, 1080);
  ASSERT_FALSE(plan);
}

TEST(PlanLayout, without_displays_keeps_the_screen) {
  auto plan = plan_layout({}, ScreenLimits{}, 1024, 768);
  ASSERT_TRUE(plan);
  EXPECT_EQ(*plan, (LayoutPlan{{}, 1024, 768}));
}

}  // namespace
}  // namespace platform::xrandr
