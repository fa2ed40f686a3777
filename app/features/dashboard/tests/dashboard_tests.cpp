// The dashboard: the entries each kind of device gets, the platform's capabilities, where each
// entry leads and the disconnect; drawn for glasses, with the VR-video choice open, and the More
// page.

#include <gtest/gtest.h>

#include <QImage>

#include "app/core/capabilities.h"
#include "app/core/l10n/s.h"
#include "app/core/linked_pages.h"
#include "app/core/locator.h"
#include "app/features/dashboard/dashboard_cards.h"
#include "app/features/dashboard/dashboard_controller.h"
#include "app/services/native/native_bridge_service.h"
#include "app/services/native/testing/fake_native_core_api.h"
#include "app/services/native/testing/native_test_records.h"
#include "app/services/storage_service.h"
#include "app/services/tests/service_test_support.h"
#include "app/services/tests/waiting_deep_link.h"
#include "app/testing/quick_screens.h"
#include "app/testing/screen_services.h"
#include "shared/test_support/temp_folder.h"

Q_IMPORT_QML_PLUGIN(OrvelXrPlugin)

namespace app::features::dashboard {
namespace {

using namespace std::chrono_literals;
using core::Capabilities;
using services::native::testing::FakeNativeCoreApi;
using services::testing::events_until;
namespace adu = ar_driver_utils;
namespace d = adu::ar_device;

ArDevice device_of(adu::ArDeviceType type, std::string name = "XREAL Air 2 Pro") {
  return {"id-1", std::move(name), "XREAL", 0x3318, 0x0432, type};
}

TEST(DashboardEntries, each_kind_of_device_gets_its_cards) {
  struct Case {
    DeviceKind kind;
    bool vr;
    bool webxr;
    DashboardEntries expected;
  };
  // {gameMode, glassesSettings, vrVideo, webXR}
  const std::vector<Case> cases{
      {DeviceKind::Glasses, true, true, {true, true, true, true}},
      {DeviceKind::Remote, true, true, {true, false, true, true}},
      {DeviceKind::Virtual, true, true, {false, false, true, true}},
      {DeviceKind::OpenXR, true, true, {false, false, true, false}},
      // Without a web engine, or on a platform without VR video.
      {DeviceKind::Glasses, true, false, {true, true, true, false}},
      {DeviceKind::Glasses, false, false, {true, true, false, false}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dashboard_entries(c.kind, c.vr, c.webxr), c.expected) << static_cast<int>(c.kind);
  }
  EXPECT_EQ(device_kind(adu::ArDeviceType(d::Viture{})), DeviceKind::Glasses);
  EXPECT_EQ(device_kind(adu::ArDeviceType(d::Remote{})), DeviceKind::Remote);
  EXPECT_EQ(device_title(QString()), QStringLiteral("AR Glasses"));
  EXPECT_EQ(device_title(QStringLiteral("Rokid Max")), QStringLiteral("Rokid Max"));
}

TEST(Capabilities, this_platform_offers_display_setup_and_moving_apps_but_no_picked_targets) {
  EXPECT_FALSE(Capabilities::isWindowsArm());
  EXPECT_TRUE(Capabilities::supportsVrVideo());
  EXPECT_TRUE(Capabilities::needsMoreDashboard());
  EXPECT_TRUE(Capabilities::supportsDisplaySetup());
  EXPECT_TRUE(Capabilities::supportsMovingApps());
  EXPECT_FALSE(Capabilities::supportsPickedTargets());
  EXPECT_TRUE(Capabilities::supportsWebXR()) << "this build has the web engine";
}

TEST(Capabilities, the_real_build_offers_the_webxr_card_to_every_device_but_an_openxr_headset) {
  struct Case {
    const char* what;
    adu::ArDeviceType type;
    bool webxr;
  };
  const std::vector<Case> cases{
      {"real glasses", adu::ArDeviceType(d::Xreal{}), true},
      {"remote glasses", adu::ArDeviceType(d::Remote{}), true},
      {"no glasses", adu::ArDeviceType(d::Virtual{}), true},
      {"OpenXR headset", adu::ArDeviceType(d::OpenXR{}), false},
  };
  // The links the screen itself uses: the build's own capabilities, nothing forced.
  DashboardController dashboard(DashboardLinks::from_locator());
  for (const auto& c : cases) {
    EXPECT_EQ(Capabilities::supportsWebXRForDevice(c.type), c.webxr) << c.what;
    dashboard.setDevice(QVariant::fromValue(device_of(c.type)));
    EXPECT_EQ(dashboard.webXR(), c.webxr) << c.what;
  }
}

class DashboardTest : public ::testing::Test {
 protected:
  DashboardTest() {
    core::l10n::S::instance().preheat(QStringLiteral("en"));
    EXPECT_TRUE(storage.init(std::make_shared<core::Preferences>(folder / "prefs.json")));
    bridge.setNavigateHome([this] { ++home_visits; });
  }
  DashboardLinks links() {
    DashboardLinks l;
    l.bridge = &bridge;
    l.supportsVrVideo = true;
    l.supportsWebXR = true;
    l.push = [this](const QString& page, const QVariantMap& properties) {
      pushed.emplace_back(page, properties);
    };
    return l;
  }

  test_support::TempFolder folder;
  FakeNativeCoreApi api;
  services::StorageService storage{api};
  services::native::NativeBridgeService bridge{api, storage};
  std::vector<std::pair<QString, QVariantMap>> pushed;
  int home_visits = 0;
};

TEST_F(DashboardTest, each_entry_pushes_its_screen_for_the_device) {
  DashboardController dashboard(links());
  const ArDevice glasses = device_of(adu::ArDeviceType(d::Xreal{}));
  dashboard.setDevice(QVariant::fromValue(glasses));
  EXPECT_TRUE(dashboard.gameMode());
  EXPECT_TRUE(dashboard.glassesSettings());
  dashboard.openQuickStart();
  dashboard.openAdvancedSetup();
  dashboard.openGameMode();
  dashboard.openGlassesSettings();
  dashboard.openWebXR();
  dashboard.openEnvironment();
  ASSERT_EQ(pushed.size(), 6u);
  const std::vector<QString> expected{core::pages::kArView,     core::pages::kArView,
                                      core::pages::kGamingMode, core::pages::kGlassesOsd,
                                      core::pages::kWebXR,      core::pages::kManageEnvironment};
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(pushed[i].first, expected[i]);
  EXPECT_EQ(pushed[0].second.value("advancedSetup"), QVariant(false));
  EXPECT_EQ(pushed[1].second.value("advancedSetup"), QVariant(true));
  EXPECT_EQ(pushed[2].second.value("device").value<ArDevice>(), glasses);
  EXPECT_FALSE(pushed[5].second.contains("device"));
}

TEST_F(DashboardTest,
       while_a_link_waits_for_glasses_only_the_virtual_device_is_not_called_connected) {
  const ArDevice virtual_device = device_of(adu::ArDeviceType(d::Virtual{}));
  services::testing::WaitingDeepLink deep_links(virtual_device);
  DashboardController for_virtual(links());
  for_virtual.setDevice(QVariant::fromValue(virtual_device));
  DashboardController for_glasses(links());
  for_glasses.setDevice(QVariant::fromValue(device_of(adu::ArDeviceType(d::Xreal{}))));
  int told = 0;
  QObject::connect(&for_virtual, &DashboardController::awaitingGlassesChanged, [&] { ++told; });
  EXPECT_FALSE(for_virtual.awaitingGlasses());
  deep_links.open();
  EXPECT_TRUE(for_virtual.awaitingGlasses());
  EXPECT_FALSE(for_glasses.awaitingGlasses());
  EXPECT_EQ(told, 1);
  ASSERT_TRUE(events_until([&] { return !deep_links.service->waitingForGlasses(); }));
  EXPECT_FALSE(for_virtual.awaitingGlasses()) << "the link gave up";
  EXPECT_EQ(told, 2);
  core::Locator::instance().clear();
}

TEST_F(DashboardTest, disconnecting_goes_home_and_then_clears_the_device) {
  const ArDevice glasses = device_of(adu::ArDeviceType(d::Xreal{}));
  bridge.setSelectedDevice(glasses);
  DashboardController dashboard(links());
  dashboard.setDevice(QVariant::fromValue(glasses));
  dashboard.disconnect();
  EXPECT_EQ(home_visits, 1);
  EXPECT_TRUE(events_until([&] { return !bridge.selectedDevice().has_value(); }));
}

TEST_F(DashboardTest, the_screen_is_drawn_for_glasses_with_the_vr_video_choice_and_the_more_page) {
  app::testing::RegisteredScreenServices services(api, folder / "screen.json");
  services.storage.setVrVideoPrefer3dLobby(true);
  services.bridge.setRenderingWindows(
      {services::native::testing::monitor(1, "DELL U2720Q", 3840, 2160),
       services::native::testing::monitor(2, "XREAL One")});
  QQmlApplicationEngine engine;
  auto* window = app::testing::load_window(engine, R"(
import QtQuick
import QtQuick.Controls
import OrvelXr
AppWindow {
    width: 1280; height: 720; visible: true
    function show(url, properties) { stack.push(url, properties) }
    StackView { id: stack; anchors.fill: parent }
}
)");
  ASSERT_NE(window, nullptr);
  const ArDevice glasses = device_of(adu::ArDeviceType(d::Xreal{}));
  const QVariantMap with_device{{"device", QVariant::fromValue(glasses)}};
  QMetaObject::invokeMethod(
      window, "show",
      Q_ARG(QVariant, QStringLiteral("qrc:/OrvelXr/features/dashboard/Dashboard.qml")),
      Q_ARG(QVariant, with_device));
  ASSERT_TRUE(events_until([&] { return app::testing::find_item(window, "glassesSettingsTile"); }));
  EXPECT_TRUE(app::testing::find_item(window, "gameModeCard")->isVisible());
  // Two cards share the row: each puts its text below its icon.
  EXPECT_TRUE(app::testing::find_item(window, "advancedSetupCard")->property("stacked").toBool());
  events_until([] { return false; }, 300ms);
  const QString folder_path = app::testing::screenshot_folder();
  EXPECT_TRUE(window->grabWindow().save(folder_path + "/dashboard_glasses.png"));

  auto* vr_card = app::testing::find_item(window, "vrVideoCard");
  ASSERT_NE(vr_card, nullptr);
  QMetaObject::invokeMethod(vr_card, "clicked");
  ASSERT_TRUE(events_until([&] {
    auto* list = app::testing::find_item(window, "displayList");
    return list != nullptr && list->isVisible();
  }));
  events_until([] { return false; }, 300ms);
  EXPECT_TRUE(window->grabWindow().save(folder_path + "/vr_video_display_dialog.png"));
  QMetaObject::invokeMethod(app::testing::find_item(window, "vrVideoCancel"), "clicked");
  QMetaObject::invokeMethod(
      window, "show",
      Q_ARG(QVariant, QStringLiteral("qrc:/OrvelXr/features/dashboard/MoreDashboard.qml")),
      Q_ARG(QVariant, QVariantMap{}));
  ASSERT_TRUE(events_until([&] { return app::testing::find_item(window, "gamepadServerCard"); }));
  events_until([] { return false; }, 300ms);
  EXPECT_TRUE(window->grabWindow().save(folder_path + "/more_dashboard.png"));
}

// The virtual device's Advanced Setup card has the row to itself: its title stands beside its
// icon, as on the cards below it, with no empty band above it.
TEST_F(DashboardTest, the_single_advanced_setup_card_has_its_title_beside_its_icon) {
  app::testing::RegisteredScreenServices services(api, folder / "screen.json");
  QQmlApplicationEngine engine;
  auto* window = app::testing::load_window(engine, R"(
import QtQuick
import QtQuick.Controls
import OrvelXr
AppWindow {
    width: 1280; height: 720; visible: true
    function show(url, properties) { stack.push(url, properties) }
    StackView { id: stack; anchors.fill: parent }
}
)");
  ASSERT_NE(window, nullptr);
  const QVariantMap with_device{
      {"device", QVariant::fromValue(device_of(adu::ArDeviceType(d::Virtual{})))}};
  QMetaObject::invokeMethod(
      window, "show",
      Q_ARG(QVariant, QStringLiteral("qrc:/OrvelXr/features/dashboard/Dashboard.qml")),
      Q_ARG(QVariant, with_device));
  ASSERT_TRUE(events_until([&] { return app::testing::find_item(window, "vrVideoCard"); }));
  QQuickItem* card = app::testing::find_item(window, "advancedSetupCard");
  ASSERT_NE(card, nullptr);
  EXPECT_FALSE(app::testing::find_item(window, "gameModeCard")->isVisible());
  EXPECT_FALSE(card->property("stacked").toBool());
  EXPECT_EQ(card->height(), app::testing::find_item(window, "vrVideoCard")->height());
  EXPECT_TRUE(window->grabWindow().save(app::testing::screenshot_folder() +
                                        "/dashboard_virtual_device.png"));
}

}  // namespace
}  // namespace app::features::dashboard
