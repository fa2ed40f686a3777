#include "platform/monitors.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>

#include "platform/fake/fake_monitors.h"
#include "shared/test_support/scoped_env.h"
#include "shared/test_support/scoped_facility.h"

namespace platform {
namespace {

using Positions = FakeMonitorFacility::Positions;

TEST(DesktopRect, contains_is_half_open_and_safe_at_the_limits) {
  const DesktopRect rect{-1920, 0, 1920, 1080};
  EXPECT_TRUE(rect.contains(-1920, 0));
  EXPECT_TRUE(rect.contains(-1, 1079));
  EXPECT_FALSE(rect.contains(0, 0));  // the right edge belongs to the neighbour
  EXPECT_FALSE(rect.contains(-1921, 0));
  EXPECT_FALSE(rect.contains(-1, 1080));
  const DesktopRect far{INT32_MAX - 10, 0, 4000000000u, 10};
  EXPECT_TRUE(far.contains(INT32_MAX, 0));
  EXPECT_FALSE(far.contains(INT32_MIN, 0));
}

TEST(FakeMonitorFacility, lists_and_finds_the_scripted_displays) {
  auto fake = std::make_shared<FakeMonitorFacility>(FakeMonitorFacility::standard_monitors());
  auto monitors = fake->monitors();
  ASSERT_TRUE(monitors);
  ASSERT_EQ(monitors->size(), 2u);
  EXPECT_EQ((*monitors)[0].device_name, "FAKE-1");

  auto at = fake->monitor_at(1920, 5);
  ASSERT_TRUE(at);
  ASSERT_TRUE(at->has_value());
  EXPECT_EQ((*at)->device_name, "FAKE-2");
  at = fake->monitor_at(3840, 0);
  ASSERT_TRUE(at);
  EXPECT_FALSE(at->has_value());

  fake->fail_listing("no server");
  EXPECT_EQ(fake->monitors().error().text, "no server");
  EXPECT_FALSE(fake->monitor_at(0, 0));
}

TEST(FakeMonitorFacility, applies_staged_positions_in_one_step) {
  auto fake = std::make_shared<FakeMonitorFacility>(FakeMonitorFacility::standard_monitors());
  auto configurator = fake->display_configurator();
  auto devices = configurator->attached_devices();
  ASSERT_TRUE(devices);
  EXPECT_EQ(*devices, (std::vector<DisplayDevice>{{0, "FAKE-1", "Fake Monitor 1"},
                                                  {1, "FAKE-2", "Fake Monitor 2"}}));

  ASSERT_TRUE(configurator->stage_position("FAKE-2", -1920, 0));
  EXPECT_EQ(fake->staged(), (Positions{{"FAKE-2", {-1920, 0}}}));
  EXPECT_EQ((*fake->monitors())[1].rect.x, 1920);  // not moved before the apply

  ASSERT_TRUE(configurator->apply_staged());
  EXPECT_EQ(fake->applied(), (std::vector<Positions>{{{"FAKE-2", {-1920, 0}}}}));
  EXPECT_TRUE(fake->staged().empty());
  EXPECT_EQ((*fake->monitors())[1].rect, (DesktopRect{-1920, 0, 1920, 1080}));
}

TEST(FakeMonitorFacility, staging_failures_and_dropped_sessions_leave_nothing_staged) {
  auto fake = std::make_shared<FakeMonitorFacility>(FakeMonitorFacility::standard_monitors());
  fake->fail_current_mode("FAKE-1");
  fake->reject_stage("FAKE-2", display_change_code::kBadMode);
  {
    auto configurator = fake->display_configurator();
    auto unknown = configurator->stage_position("fake-1", 0, 0);  // names compare exactly
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error().kind, ErrorKind::NotFound);
    auto no_mode = configurator->stage_position("FAKE-1", 0, 0);
    ASSERT_FALSE(no_mode);
    EXPECT_EQ(no_mode.error().kind, ErrorKind::NotFound);
    auto refused = configurator->stage_position("FAKE-2", 0, 0);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, ErrorKind::Refused);
    EXPECT_EQ(refused.error().code, display_change_code::kBadMode);
  }
  auto other = std::make_shared<FakeMonitorFacility>(FakeMonitorFacility::standard_monitors());
  {
    auto configurator = other->display_configurator();
    ASSERT_TRUE(configurator->stage_position("FAKE-1", 5, 5));
    configurator->discard_staged();
    EXPECT_TRUE(other->staged().empty());
    ASSERT_TRUE(configurator->stage_position("FAKE-1", 7, 7));
  }
  EXPECT_TRUE(other->staged().empty());  // the session ended unapplied
  EXPECT_TRUE(other->applied().empty());
}

TEST(FakeMonitorFacility, a_failed_apply_moves_nothing) {
  auto fake = std::make_shared<FakeMonitorFacility>(FakeMonitorFacility::standard_monitors());
  fake->fail_apply(display_change_code::kNotUpdated);
  auto configurator = fake->display_configurator();
  ASSERT_TRUE(configurator->stage_position("FAKE-1", 100, 0));
  auto applied = configurator->apply_staged();
  ASSERT_FALSE(applied);
  EXPECT_EQ(applied.error().code, display_change_code::kNotUpdated);
  EXPECT_EQ(fake->apply_attempts(), 1);
  EXPECT_TRUE(fake->applied().empty());
  EXPECT_TRUE(fake->staged().empty());
  EXPECT_EQ((*fake->monitors())[0].rect.x, 0);
}

TEST(MonitorFacilityAccess, an_injected_facility_serves_the_process_for_its_scope) {
  auto fake = std::make_shared<FakeMonitorFacility>();
  fake->set_monitors({MonitorInfo{7, "ONLY", "", {0, 0, 800, 600}, 0.0f, 1.0, 60.0f, true}});
  {
    test_support::ScopedFacility scope(platform::set_monitor_facility, fake);
    EXPECT_EQ(monitor_facility(), fake);
    auto inner = std::make_shared<FakeMonitorFacility>();
    {
      test_support::ScopedFacility nested(platform::set_monitor_facility, inner);
      EXPECT_EQ(monitor_facility(), inner);
    }
    EXPECT_EQ(monitor_facility(), fake);
  }
  EXPECT_NE(monitor_facility(), fake);
}

TEST(MonitorFacilityAccess, the_fake_mode_serves_the_standard_fake_displays) {
  auto facility = [] {
    test_support::ScopedEnv fake("ORVELXR_PLATFORM", "fake");
    return monitor_facility();
  }();
  auto monitors = facility->monitors();
  ASSERT_TRUE(monitors);
  EXPECT_EQ(*monitors, FakeMonitorFacility::standard_monitors());
  EXPECT_NE(monitor_facility(), facility);  // without the variable, the XRandR backend
}

}  // namespace
}  // namespace platform
