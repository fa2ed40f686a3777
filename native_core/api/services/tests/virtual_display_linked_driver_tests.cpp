// Virtual displays through the driver's socket: an added monitor is recognised on the desktop by
// its EDID and gets its mode; removals send the remaining list; a failed add leaves nothing
// behind; a driver that restarts is reached again.

#include "native_core/api/services/virtual_display_linked_driver.h"

#include <future>

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include "native_core/virtual_display/driver_server.h"
#include "native_core/virtual_display/edid.h"
#include "shared/common_kox/data/common_monitor_handler.h"
#include "shared/test_support/captured_stdout.h"
#include "shared/test_support/eventually.h"
#include "shared/test_support/scoped_env.h"
#include "shared/test_support/scoped_facility.h"
#include "shared/test_support/temp_folder.h"

namespace native_core::api::services {
namespace {

namespace vd = native_core::virtual_display;
using common_kox::data::display_id;
using namespace std::chrono_literals;

class LinkedVirtualDisplays : public ::testing::Test {
 protected:
  void SetUp() override {
    thread = std::thread([this] { io.run(); });
    // A physical monitor whose serial equals the first id the driver hands out.
    auto physical = vd::make_virtual_monitor_edid(2, "Physical");
    physical[8] = 0x10;
    desktop->set_edid(2, physical);
    ASSERT_TRUE(server.listen(path).has_value());
  }
  void TearDown() override {
    work.reset();
    thread.join();
  }

  template <class T>
  T run(boost::asio::awaitable<T> task) {
    return boost::asio::co_spawn(io, std::move(task), boost::asio::use_future).get();
  }

  std::shared_ptr<VirtualDisplayManager> manager(LinkedDriverTiming timing = {2000ms, 20ms}) {
    return std::make_shared<VirtualDisplayManager>([this, timing]() -> DriverConnection {
      auto link = vd::DriverLink::connect(path, {500ms, 1000ms});
      if (!link) return tl::unexpected(link.error());
      return std::make_unique<LinkedVirtualDisplayDriver>(std::move(*link), desktop, timing);
    });
  }

  std::optional<platform::MonitorInfo> shown(std::uint32_t id) {
    auto listed = desktop->monitors();
    for (const auto& m : *listed) {
      if (display_id(m.id) == id) return m;
    }
    return std::nullopt;
  }

  test_support::TempFolder folder;
  const std::string path = (folder / "virtualdisplaydriver").string();
  std::shared_ptr<platform::FakeMonitorFacility> desktop =
      std::make_shared<platform::FakeMonitorFacility>(
          platform::FakeMonitorFacility::standard_monitors());
  vd::FakeDriverServer server{desktop};
  boost::asio::io_context io;
  std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> work{
      io.get_executor()};
  std::thread thread;
};

TEST_F(LinkedVirtualDisplays, added_displays_are_found_by_their_edid_listed_and_removed) {
  auto shared = manager();
  VirtualDisplay display(shared);
  VirtualDisplay other(shared);
  ASSERT_TRUE(run(display.check_driver_installed()));

  auto desk = run(display.add_virtual_display({2560, 1440, 110, false, 144, "Desk"}));
  ASSERT_TRUE(desk.has_value());
  EXPECT_EQ(desk->display_id, 0u);
  auto monitor = shown(desk->monitor_id);
  ASSERT_TRUE(monitor) << "the first value is the display the monitor list shows";
  EXPECT_EQ(monitor->friendly_name, "Desk");
  EXPECT_EQ(monitor->rect.width, 2560u);
  EXPECT_EQ(monitor->refresh_rate, 144.0f) << "the requested mode was set";
  EXPECT_EQ(server.monitors().at(0).id, 2u);
  EXPECT_EQ(server.monitors().at(0).modes.size(), 27u);

  ::test_support::capture_stdout();
  auto side = run(other.add_virtual_display({2000, 1000, 110, false, 50, ""}));
  EXPECT_EQ(::test_support::captured_stdout(), "Driver already installed\n");
  ASSERT_TRUE(side.has_value());
  EXPECT_EQ(server.monitors().at(1).id, 3u);
  EXPECT_EQ(server.monitors().at(1).name, "");
  EXPECT_EQ(server.monitors().at(1).modes.back(), (vd::DriverMode{2000, 1000, {50}}));
  EXPECT_EQ(run(display.get_virtual_display_ids()),
            (std::vector<std::uint32_t>{desk->monitor_id, side->monitor_id}))
      << "the physical monitor with serial 2 is not taken for a virtual one";

  ::test_support::capture_stdout();
  EXPECT_TRUE(run(display.remove_virtual_display(2)).has_value());
  EXPECT_EQ(::test_support::captured_stdout(), "Driver already installed\nDisplay not found\n");
  EXPECT_TRUE(shown(2)) << "a physical display is never removed";

  EXPECT_TRUE(run(other.remove_virtual_display(desk->monitor_id)).has_value());
  ASSERT_TRUE(test_support::eventually([&] { return !shown(desk->monitor_id); }));
  EXPECT_EQ(run(display.get_virtual_display_ids()), std::vector<std::uint32_t>{side->monitor_id});

  EXPECT_TRUE(run(display.remove_all_virtual_displays()).has_value());
  ASSERT_TRUE(test_support::eventually(
      [&] { return *desktop->monitors() == platform::FakeMonitorFacility::standard_monitors(); }));
  EXPECT_EQ(server.received().back(), R"({"Notify":[]})");
}

TEST_F(LinkedVirtualDisplays, the_new_id_fills_the_first_gap_and_a_refused_mode_still_adds) {
  server.set_monitors(
      {{2, "Earlier", true, {{1280, 720, {60}}}}, {4, "Earlier", true, {{1280, 720, {60}}}}});
  VirtualDisplay display(manager());
  ::test_support::capture_stdout();
  auto added = run(display.add_virtual_display({1920, 1080, 110, false, 75, "Desk"}));
  const std::string out = ::test_support::captured_stdout();
  ASSERT_TRUE(added.has_value());
  EXPECT_NE(out.find("Failed to change mode\n"), std::string::npos)
      << "1920x1080 is in the table, so no 75 Hz is offered";
  auto sent = server.monitors();
  ASSERT_EQ(sent.size(), 3u) << "the driver's earlier monitors stay in the list";
  EXPECT_EQ(sent[2].id, 3u);
  EXPECT_EQ(sent[2].modes.size(), 27u);
}

TEST_F(LinkedVirtualDisplays, an_add_that_fails_leaves_no_monitor_behind) {
  server.set_script({.appear_after = 1000ms});
  VirtualDisplay display(manager({200ms, 20ms}));
  EXPECT_EQ(run(display.add_virtual_display({})), std::nullopt);
  EXPECT_TRUE(test_support::eventually([&] {
    return server.received().size() == 3 && server.monitors().empty();
  })) << "the monitor was taken back from the driver";
  std::this_thread::sleep_for(1200ms);  // past the driver's scripted delay
  EXPECT_EQ(*desktop->monitors(), platform::FakeMonitorFacility::standard_monitors());
}

TEST_F(LinkedVirtualDisplays, a_driver_that_restarts_is_reached_again_with_its_state) {
  VirtualDisplay display(manager());
  auto added = run(display.add_virtual_display({}));
  ASSERT_TRUE(added.has_value());

  server.drop_connections();
  ::test_support::capture_stdout();
  EXPECT_EQ(run(display.get_virtual_display_ids()), std::vector<std::uint32_t>{added->monitor_id});
  EXPECT_EQ(::test_support::captured_stdout(),
            "No driver connected, trying to load\nSuccessfully connected to driver\n");
  EXPECT_TRUE(run(display.remove_all_virtual_displays()).has_value());
  EXPECT_TRUE(test_support::eventually([&] { return server.monitors().empty(); }));
}

TEST_F(LinkedVirtualDisplays, without_a_driver_each_call_tries_and_says_why_not) {
  VirtualDisplay display(std::make_shared<VirtualDisplayManager>([this]() -> DriverConnection {
    auto link = vd::DriverLink::connect(path + ".none");
    if (!link) return tl::unexpected(link.error());
    return std::make_unique<LinkedVirtualDisplayDriver>(std::move(*link), desktop);
  }));
  ::test_support::capture_stdout();
  EXPECT_FALSE(run(display.check_driver_installed()));
  EXPECT_EQ(::test_support::captured_stdout(),
            "No driver connected, trying to load\n"
            "Failed to connect to driver Failed to connect to driver: Failed to open pipe: "
            "No such file or directory\n");
}

TEST_F(LinkedVirtualDisplays, a_fake_process_has_its_driver_inside) {
  test_support::ScopedEnv fake_platform{"ORVELXR_PLATFORM", "fake"};
  test_support::ScopedFacility<platform::MonitorFacility> desktop_scope{
      platform::set_monitor_facility, desktop};
  VirtualDisplay display(std::make_shared<VirtualDisplayManager>(
      DriverConnector(connect_platform_virtual_display_driver)));
  auto added = run(display.add_virtual_display({}));
  ASSERT_TRUE(added.has_value());
  EXPECT_TRUE(shown(added->monitor_id));
  EXPECT_EQ(run(display.get_virtual_display_ids()), std::vector<std::uint32_t>{added->monitor_id});
  EXPECT_TRUE(run(display.remove_all_virtual_displays()).has_value());
}

}  // namespace
}  // namespace native_core::api::services
