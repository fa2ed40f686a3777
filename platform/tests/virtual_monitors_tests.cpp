#include "platform/virtual_monitors.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_virtual_monitors.h"
#include "shared/test_support/scoped_env.h"
#include "shared/test_support/scoped_facility.h"

namespace platform {
namespace {

// A monitor facility that is not the fake one, as on a real desktop.
class OtherMonitors final : public MonitorFacility {
 public:
  Result<std::vector<MonitorInfo>> monitors() override { return std::vector<MonitorInfo>{}; }
  Result<std::optional<MonitorInfo>> monitor_at(std::int32_t, std::int32_t) override {
    return std::nullopt;
  }
  std::unique_ptr<DisplayConfigurator> display_configurator() override { return nullptr; }
};

TEST(FakeVirtualMonitors, a_fake_process_adds_to_its_own_monitors_and_a_real_one_has_no_driver) {
  test_support::ScopedEnv fake{"ORVELXR_PLATFORM", "fake"};
  auto desktop = std::make_shared<FakeMonitorFacility>(FakeMonitorFacility::standard_monitors());
  test_support::ScopedFacility monitors{set_monitor_facility, desktop};
  auto driver = virtual_monitor_driver();
  ASSERT_NE(driver, nullptr);
  auto added = driver->add({1280, 720, 60, ""});
  ASSERT_TRUE(added.has_value());
  EXPECT_GE(*added, FakeVirtualMonitorDriver::kFirstId);
  EXPECT_EQ(desktop->monitors()->back().id, *added);
  EXPECT_TRUE(driver->remove(*added).has_value());
  EXPECT_EQ(*desktop->monitors(), FakeMonitorFacility::standard_monitors());

  test_support::ScopedEnv real{"ORVELXR_PLATFORM", std::nullopt};
  EXPECT_EQ(virtual_monitor_driver(), nullptr);
}

TEST(FakeVirtualMonitors, requests_it_cannot_carry_out_fail_and_change_nothing) {
  auto desktop = std::make_shared<FakeMonitorFacility>(FakeMonitorFacility::standard_monitors());
  FakeVirtualMonitorDriver driver(desktop);
  const auto before = *desktop->monitors();

  EXPECT_EQ(driver.add({0, 1080, 60, "flat"}).error().kind, ErrorKind::Failed);
  EXPECT_EQ(driver.remove(1).error().kind, ErrorKind::NotFound) << "a physical display";
  EXPECT_EQ(driver.remove(FakeVirtualMonitorDriver::kFirstId).error().kind, ErrorKind::NotFound);
  EXPECT_EQ(*desktop->monitors(), before);

  test_support::ScopedFacility monitors{set_monitor_facility, std::make_shared<OtherMonitors>()};
  EXPECT_EQ(FakeVirtualMonitorDriver().add({}).error().kind, ErrorKind::NotSupported);
}

}  // namespace
}  // namespace platform
