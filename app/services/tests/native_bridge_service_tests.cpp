// NativeBridgeService against the scripted native API: the order of its start, the device and
// monitor lists it keeps, and how it finds the glasses' own monitor.

#include "app/services/native/native_bridge_service.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCoro/QCoroTask>

#include "app/core/l10n/s.h"
#include "app/services/native/testing/fake_native_core_api.h"
#include "app/services/native/testing/fake_renderer_link.h"
#include "app/services/native/testing/native_test_records.h"
#include "app/services/storage_service.h"
#include "app/services/tests/service_test_support.h"
#include "shared/test_support/eventually.h"
#include "shared/test_support/temp_folder.h"

namespace app::services::native {
namespace {

using namespace std::chrono_literals;
using services::testing::events_until;
using testing::FakeNativeCoreApi;
using testing::FakeRendererLink;
using testing::monitor;
namespace window_type = common_kox::data::rendering_window_type;
namespace adu = ar_driver_utils;

ArDevice glasses(std::string id, std::uint16_t product = 0x0432) {
  return {id, "XREAL Air", "XREAL", 0x3318, product, adu::ArDeviceType(adu::ar_device::Xreal{})};
}

class NativeBridgeServiceTest : public ::testing::Test {
 protected:
  NativeBridgeServiceTest() {
    api.delay = 1ms;
    api.answer_value<std::vector<std::string>>("get_known_monitor_names", {"Air", "One", "xreal"});
    api.answer_value<bool>("virtual_display_is_supported", true);
    api.answer<std::vector<RenderingWindow>>("common_monitor_handler_get_rendering_windows",
                                             [this] { return monitors; });
    EXPECT_TRUE(storage.init(std::make_shared<core::Preferences>(folder / "prefs.json")));
  }

  NativeBridgeService& started() {
    auto done = QCoro::waitFor(service.init(link));
    EXPECT_TRUE(done.has_value()) << done.error().text;
    EXPECT_TRUE(events_until([&] {
      return api.calls_named("common_monitor_handler_get_rendering_windows") > 0 &&
             service.renderingWindows().size() == monitors.size();
    }));
    return service;
  }

  test_support::TempFolder folder;
  FakeNativeCoreApi api;
  FakeRendererLink link;
  StorageService storage{api};
  std::vector<RenderingWindow> monitors{monitor(1, "DELL U2720Q"), monitor(2, "XREAL One")};
  NativeBridgeService service{api, storage};
};

TEST_F(NativeBridgeServiceTest, init_makes_the_services_in_order_then_reads_names_and_support) {
  started();
  auto names = api.call_names();
  names.resize(7);
  EXPECT_EQ(names, (std::vector<std::string>{
                       "glasses_service_new", "virtual_display_new", "scap_service_new",
                       "vigem_service_new", "glasses_service_set_listener",
                       "get_known_monitor_names", "virtual_display_is_supported"}));
  EXPECT_TRUE(service.glassesService() && service.virtualDisplay() && service.scapService() &&
              service.vigemService());
  EXPECT_EQ(service.knownMonitorNames().size(), 3u);
}

TEST_F(NativeBridgeServiceTest, a_failed_native_call_fails_init) {
  api.fail<VirtualDisplayHandle>("virtual_display_new", {NativeErrorKind::Panic, "boom"});
  auto done = QCoro::waitFor(service.init(link));
  ASSERT_FALSE(done.has_value());
  EXPECT_EQ(done.error().text, "boom");
  EXPECT_EQ(api.calls_named("scap_service_new"), 0);
}

TEST_F(NativeBridgeServiceTest, a_refresh_keeps_the_users_capture_settings_of_known_monitors) {
  started();
  auto first = service.renderingWindows()[0];
  first.properties.enabled = false;
  first.properties.capture_resolution = common_kox::data::Resolution::R720p;
  service.updateRenderingWindow(first);

  monitors = {monitor(3, "New"), monitor(1, "DELL U2720Q")};
  monitors[1].properties.enabled = true;
  auto merged = QCoro::waitFor(service.getRenderingWindows()).value();
  ASSERT_EQ(merged.size(), 2u);
  EXPECT_EQ(merged[0].id, 3u);
  EXPECT_TRUE(merged[0].properties.enabled) << "a new monitor starts with native_core's";
  EXPECT_EQ(merged[1].properties, first.properties);
  EXPECT_EQ(service.renderingWindows(), merged);

  const int before = services::testing::log_lines_ending_with("Rendering window not found");
  auto web_app = merged[0];
  web_app.window_type = window_type::WebApp{"https://example.org", "Example"};
  service.updateRenderingWindow(web_app);
  EXPECT_EQ(service.renderingWindows(), merged);
  EXPECT_EQ(services::testing::log_lines_ending_with("Rendering window not found"), before + 1);
}

TEST_F(NativeBridgeServiceTest, the_glasses_monitor_comes_from_the_store_else_from_known_names) {
  struct Case {
    const char* what;
    std::vector<RenderingWindow> list;
    std::optional<std::int64_t> stored;
    std::optional<std::uint32_t> expected;
  };
  const std::vector<Case> cases = {
      {"stored id", {monitor(1, "XREAL One"), monitor(7, "DELL")}, 7, 7},
      {"stored id gone: by name", {monitor(1, "DELL"), monitor(2, "XREAL One")}, 9, 2},
      {"an earlier monitor holding the letters wins",
       {monitor(1, "Phone Display"), monitor(2, "XREAL One")},
       std::nullopt,
       1},
      {"no match", {monitor(1, "DELL"), monitor(2, "LG")}, std::nullopt, std::nullopt},
  };
  started();
  for (const auto& c : cases) {
    service.setRenderingWindows(c.list);
    service.setSelectedMonitor(std::nullopt);
    storage.setSelectedDisplayId(0x0432, c.stored);
    auto found = service.loadSelectedDisplayForGlasses(glasses("a"));
    EXPECT_EQ(found ? std::optional(found->id) : std::nullopt, c.expected) << c.what;
    EXPECT_EQ(
        service.selectedMonitor() ? std::optional(service.selectedMonitor()->id) : std::nullopt,
        c.expected)
        << c.what;
  }

  service.setSelectedMonitor(monitor(1, "DELL"));
  ArDevice openxr{
      "openxr_id", "OpenXR Headset", "OpenXR", 0, 0, adu::ArDeviceType(adu::ar_device::OpenXR{})};
  EXPECT_EQ(service.loadSelectedDisplayForGlasses(openxr), std::nullopt);
  EXPECT_EQ(service.selectedMonitor(), std::nullopt) << "an OpenXR runtime draws on its own";
}

TEST_F(NativeBridgeServiceTest, the_selected_monitor_is_never_offered_as_a_virtual_screen) {
  started();
  service.setSelectedDisplayForGlasses(glasses("a"), service.renderingWindows()[1]);
  EXPECT_EQ(storage.getSelectedDisplayId(0x0432), 2);
  auto offered = service.riRididRenderingWindows();
  ASSERT_EQ(offered.size(), 1u);
  EXPECT_EQ(offered[0].id, 1u);

  auto index = QCoro::waitFor(service.getDisplayIndexForGlasses(glasses("b")));
  ASSERT_TRUE(index.has_value()) << "two glasses of one model share their monitor";
  EXPECT_EQ(index->second, 2);

  monitors = {monitor(1, "DELL U2720Q")};
  QCoro::waitFor(service.refreshAvailableMonitors());
  EXPECT_EQ(service.selectedMonitor(), std::nullopt) << "a monitor that went away is let go";
}

TEST_F(NativeBridgeServiceTest, a_usb_change_replaces_the_devices_and_lets_go_of_a_missing_one) {
  started();
  api.answer_value<ArDevice>("ar_device_virtual_device",
                             {"virtual_id", "Virtual Device", "Virtual", 0, 0,
                              adu::ArDeviceType(adu::ar_device::Virtual{})});
  auto device = QCoro::waitFor(service.loadVirtualGlasses()).value();
  QCoro::waitFor(service.loadVirtualGlasses());
  EXPECT_EQ(service.arDevices().size(), 1u) << "a pseudo device is listed once";
  service.setSelectedDevice(device);
  link.setConnected(true);
  EXPECT_EQ(link.stops, 0);

  api.glasses_devices.push({glasses("usb-1")});
  ASSERT_TRUE(events_until(
      [&] { return service.arDevices().size() == 1 && service.arDevices()[0].id == "usb-1"; }));
  EXPECT_EQ(service.selectedDevice(), std::nullopt);
  EXPECT_EQ(link.stops, 1) << "a connected renderer without a device is stopped";
}

TEST_F(NativeBridgeServiceTest, the_virtual_device_is_named_in_the_users_language) {
  started();
  api.answer_value<ArDevice>("ar_device_virtual_device",
                             {"virtual_id", "Virtual Device", "Virtual", 0, 0,
                              adu::ArDeviceType(adu::ar_device::Virtual{})});
  core::l10n::S::instance().preheat(QStringLiteral("de"));
  const auto device = QCoro::waitFor(service.loadVirtualGlasses()).value();
  core::l10n::S::instance().preheat(QStringLiteral("en"));
  EXPECT_EQ(device.name, "Virtuelles Gerät");
  EXPECT_EQ(device.id, "virtual_id");
  ASSERT_EQ(service.arDevices().size(), 1u);
  EXPECT_EQ(service.arDevices()[0].name, "Virtuelles Gerät");
}

}  // namespace
}  // namespace app::services::native
