// Virtual displays through the platform's driver: in a fake process the added monitors are
// displays of the fake monitor facility, named by the ids the monitor list shows.

#include "native_core/api/services/virtual_display_platform_driver.h"

#include <future>

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include "platform/fake/fake_virtual_monitors.h"
#include "shared/common_kox/data/common_monitor_handler.h"
#include "shared/test_support/scoped_env.h"
#include "shared/test_support/scoped_facility.h"

namespace native_core::api::services {
namespace {

using common_kox::data::display_id;
using namespace std::chrono_literals;

class PlatformVirtualDisplays : public ::testing::Test {
 protected:
  void SetUp() override {
    thread = std::thread([this] { io.run(); });
  }
  void TearDown() override {
    work.reset();
    thread.join();
  }

  template <class T>
  T run(boost::asio::awaitable<T> task) {
    return boost::asio::co_spawn(io, std::move(task), boost::asio::use_future).get();
  }

  const platform::MonitorInfo* shown(std::uint32_t id) {
    listed = *desktop->monitors();
    for (const auto& m : listed) {
      if (display_id(m.id) == id) return &m;
    }
    return nullptr;
  }

  test_support::ScopedEnv fake_platform{"ORVELXR_PLATFORM", "fake"};
  std::shared_ptr<platform::FakeMonitorFacility> desktop =
      std::make_shared<platform::FakeMonitorFacility>(
          platform::FakeMonitorFacility::standard_monitors());
  test_support::ScopedFacility<platform::MonitorFacility> desktop_scope{
      platform::set_monitor_facility, desktop};
  test_support::ScopedFacility<platform::VirtualMonitorDriver> driver{
      platform::set_virtual_monitor_driver, std::make_shared<platform::FakeVirtualMonitorDriver>()};
  std::vector<platform::MonitorInfo> listed;
  boost::asio::io_context io;
  std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> work{
      io.get_executor()};
  std::thread thread;
};

TEST_F(PlatformVirtualDisplays, added_displays_are_listed_and_removed_on_the_desktop) {
  VirtualDisplay display(std::make_shared<VirtualDisplayManager>(
      DriverConnector(connect_platform_virtual_display_driver)));
  ASSERT_TRUE(run(display.check_driver_installed()));

  auto desk = run(display.add_virtual_display({2560, 1440, 110, false, 120, "Desk"}));
  ASSERT_TRUE(desk.has_value());
  EXPECT_EQ(desk->display_id, desk->monitor_id);
  const auto* monitor = shown(desk->monitor_id);
  ASSERT_NE(monitor, nullptr) << "the result names the display the monitor list shows";
  EXPECT_EQ(monitor->friendly_name, "Desk");
  EXPECT_EQ(monitor->rect, (platform::DesktopRect{3840, 0, 2560, 1440}));
  EXPECT_EQ(monitor->refresh_rate, 120.0f);

  auto side = run(display.add_virtual_display({}));
  ASSERT_TRUE(side.has_value());
  EXPECT_NE(side->monitor_id, desk->monitor_id);
  EXPECT_EQ(run(display.get_virtual_display_ids()),
            (std::vector<std::uint32_t>{desk->monitor_id, side->monitor_id}));

  ::testing::internal::CaptureStdout();
  EXPECT_TRUE(run(display.remove_virtual_display(1)).has_value());
  EXPECT_NE(::testing::internal::GetCapturedStdout().find("Display not found\n"),
            std::string::npos);
  EXPECT_NE(shown(1), nullptr) << "a physical display is never removed";

  EXPECT_TRUE(run(display.remove_virtual_display(desk->monitor_id)).has_value());
  EXPECT_EQ(shown(desk->monitor_id), nullptr);
  EXPECT_EQ(run(display.get_virtual_display_ids()), std::vector<std::uint32_t>{side->monitor_id});

  // A display taken off the desktop behind the driver's back is no longer listed.
  auto gone = *desktop->monitors();
  std::erase_if(gone, [&](const auto& m) { return display_id(m.id) == side->monitor_id; });
  desktop->set_monitors(gone);
  EXPECT_TRUE(run(display.get_virtual_display_ids()).empty());

  run(display.add_virtual_display({}));
  EXPECT_TRUE(run(display.remove_all_virtual_displays()).has_value());
  EXPECT_EQ(*desktop->monitors(), platform::FakeMonitorFacility::standard_monitors());
}

TEST_F(PlatformVirtualDisplays, a_monitor_the_desktop_never_shows_gives_no_result) {
  // The driver adds to a desktop of its own, which the process's monitor list is not.
  auto elsewhere = std::make_shared<platform::FakeMonitorFacility>();
  PlatformVirtualDisplayDriver unseen(
      std::make_shared<platform::FakeVirtualMonitorDriver>(elsewhere), {20ms, 5ms});
  EXPECT_EQ(unseen.add({}), std::nullopt);
  EXPECT_EQ(elsewhere->monitors()->size(), 1u) << "the monitor stays with the driver";
}

TEST_F(PlatformVirtualDisplays, failures_of_the_platform_driver_are_reported) {
  desktop->fail_listing("no desktop");
  PlatformVirtualDisplayDriver failing(driver.get());
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(failing.add({}), std::nullopt);
  auto removed = failing.remove_all();
  const std::string out = ::testing::internal::GetCapturedStdout();
  ASSERT_FALSE(removed.has_value()) << "monitors that may still be there are not reported gone";
  EXPECT_EQ(removed.error(), "no desktop");
  EXPECT_NE(out.find("Failed to add monitor: no desktop\n"), std::string::npos);
  EXPECT_NE(out.find("Failed to notify monitor: no desktop\n"), std::string::npos);
}

TEST_F(PlatformVirtualDisplays, a_real_desktop_has_no_driver_yet) {
  test_support::ScopedFacility<platform::VirtualMonitorDriver> defaults{
      platform::set_virtual_monitor_driver, nullptr};
  test_support::ScopedEnv real{"ORVELXR_PLATFORM", std::nullopt};
  auto connected = connect_platform_virtual_display_driver();
  ASSERT_FALSE(connected.has_value());
  EXPECT_EQ(connected.error(), "No virtual display driver on this system");
}

}  // namespace
}  // namespace native_core::api::services
