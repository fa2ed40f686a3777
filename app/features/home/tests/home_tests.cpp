// The home screen: the remote address it offers, connecting the listed and the pseudo devices,
// the refresh with its dialog, the one-time hot-key introduction, the notice of glasses this user
// cannot open; drawn with and without glasses.

#include <set>

#include <gtest/gtest.h>

#include <QImage>

#include <QCoro/QCoroTask>

#include "app/core/dialogs/presenters.h"
#include "app/core/l10n/s.h"
#include "app/core/linked_pages.h"
#include "app/core/locator.h"
#include "app/features/home/home_controller.h"
#include "app/features/home/remote_address.h"
#include "app/features/home/usb_access.h"
#include "app/services/native/native_bridge_service.h"
#include "app/services/native/testing/fake_native_core_api.h"
#include "app/services/storage_service.h"
#include "app/services/tests/service_test_support.h"
#include "app/testing/quick_screens.h"
#include "app/testing/screen_services.h"
#include "shared/test_support/temp_folder.h"

Q_IMPORT_QML_PLUGIN(OrvelXrPlugin)

namespace app::features::home {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using core::dialogs::DialogRoute;
using core::dialogs::Presenters;
using services::native::testing::FakeNativeCoreApi;
using services::testing::events_until;
namespace adu = ar_driver_utils;

ArDevice device(std::string id, std::string name, adu::ArDeviceType type) {
  return {std::move(id), std::move(name), "brand", 0x3318, 0x0432, type};
}
const ArDevice kAir =
    device("xreal-1", "XREAL Air 2 Pro", adu::ArDeviceType(adu::ar_device::Xreal{}));
const ArDevice kVirtual =
    device("virtual", "Virtual Device", adu::ArDeviceType(adu::ar_device::Virtual{}));

TEST(RemoteAddress, takes_wifi_then_private_then_any_other_address_then_loopback) {
  const InterfaceAddresses lo{"lo", false, true, true, {"127.0.0.1"}};
  const InterfaceAddresses wired{"eth0", false, true, false, {"192.168.1.20"}};
  const InterfaceAddresses wifi{"wlan0", true, true, false, {"10.0.0.7"}};
  const InterfaceAddresses public_only{"eth1", false, true, false, {"203.0.113.5"}};
  const InterfaceAddresses down{"eth2", false, false, false, {"172.16.4.4"}};
  struct Case {
    const char* what;
    std::vector<InterfaceAddresses> interfaces;
    const char* address;
  };
  const std::vector<Case> cases{
      {"Wi-Fi wins over wired", {lo, wired, wifi}, "10.0.0.7:4242"},
      {"a wired PC offers its LAN address", {lo, wired}, "192.168.1.20:4242"},
      {"a private address wins over a public one", {public_only, wired}, "192.168.1.20:4242"},
      {"a public address still reaches the PC", {lo, public_only, down}, "203.0.113.5:4242"},
      {"down interfaces do not count: loopback", {lo, down}, "127.0.0.1:4242"},
      {"no interfaces", {}, "127.0.0.1:4242"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(remote_device_address(c.interfaces), QString::fromLatin1(c.address)) << c.what;
  }
}

class HomeTest : public ::testing::Test {
 protected:
  HomeTest() {
    core::l10n::S::instance().preheat(QStringLiteral("en"));
    api.delay = 1ms;
    api.answer_value<ArDevice>("ar_device_virtual_device", kVirtual);
    api.answer<ArDevice>("ar_device_remote_device", [] {
      return device("remote", "Remote Device", adu::ArDeviceType(adu::ar_device::Remote{}));
    });
    EXPECT_TRUE(storage.init(std::make_shared<core::Preferences>(folder / "prefs.json")));
  }
  ~HomeTest() override {
    for (QObject* route : Presenters::shared().dialogs())
      qobject_cast<DialogRoute*>(route)->close();
  }

  HomeLinks links() {
    HomeLinks l;
    l.bridge = &bridge;
    l.storage = &storage;
    l.check_for_updates = [this] { ++update_checks; };
    l.show_hotkey_onboarding = [this] { ++onboardings; };
    l.interfaces = [] {
      return std::vector<InterfaceAddresses>{{"wlan0", true, true, false, {"192.168.1.20"}}};
    };
    l.go = [this](const QString& page, const QVariantMap& properties) {
      gone.push_back(page);
      last_properties = properties;
    };
    l.push = [this](const QString& page, const QVariantMap& properties) -> QCoro::Task<void> {
      pushed.push_back(page);
      last_properties = properties;
      co_return;
    };
    return l;
  }
  DialogRoute* dialog() const {
    const auto dialogs = Presenters::shared().dialogs();
    return dialogs.isEmpty() ? nullptr : qobject_cast<DialogRoute*>(dialogs.back());
  }
  std::optional<ArDevice> connected_device() const {
    return last_properties.value(QStringLiteral("device")).value<ArDevice>();
  }

  test_support::TempFolder folder;
  FakeNativeCoreApi api;
  services::StorageService storage{api};
  services::native::NativeBridgeService bridge{api, storage};
  int update_checks = 0;
  int onboardings = 0;
  std::vector<QString> gone;
  std::vector<QString> pushed;
  QVariantMap last_properties;
};

TEST_F(HomeTest, trying_without_glasses_adds_the_virtual_device_once_and_opens_its_dashboard) {
  HomeController home(links());
  int changed = 0;
  QObject::connect(&home, &HomeController::devicesChanged, [&] { ++changed; });
  QCoro::waitFor(home.connectVirtual());
  QCoro::waitFor(home.connectVirtual());
  ASSERT_EQ(home.devices().size(), 1);
  EXPECT_EQ(home.devices()[0].toMap().value(QStringLiteral("name")),
            QStringLiteral("Virtual Device"));
  EXPECT_GE(changed, 1);
  EXPECT_EQ(gone, (std::vector<QString>{core::pages::kDashboard, core::pages::kDashboard}));
  EXPECT_EQ(connected_device(), kVirtual);
  EXPECT_EQ(bridge.selectedDevice(), kVirtual);
  EXPECT_TRUE(pushed.empty());
}

TEST_F(HomeTest, in_basic_mode_connecting_pushes_the_ar_screen_without_advanced_setup) {
  storage.setBasicModeOnly(true);
  HomeController home(links());
  home.connectDevice(kAir);
  EXPECT_TRUE(gone.empty());
  EXPECT_EQ(pushed, std::vector<QString>{core::pages::kArView});
  EXPECT_EQ(last_properties.value(QStringLiteral("advancedSetup")), QVariant(false));
  EXPECT_EQ(connected_device(), kAir);
}

TEST_F(HomeTest, an_empty_refresh_asks_to_connect_glasses_and_leads_to_usb_detection) {
  HomeController home(links());
  QCoro::waitFor(home.refreshDevices());
  DialogRoute* shown = dialog();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->title(), QStringLiteral("No glasses detected"));
  EXPECT_EQ(shown->message(), QStringLiteral("Please connect your glasses"));
  shown->trigger(1);
  EXPECT_EQ(pushed, std::vector<QString>{core::pages::kDetectUsb});

  api.answer_value<std::vector<ArDevice>>("glasses_service_get_connected_devices", {kAir});
  QCoro::waitFor(home.refreshDevices());
  EXPECT_EQ(dialog(), nullptr);
  ASSERT_EQ(home.devices().size(), 1);
  home.connectDeviceById(QStringLiteral("xreal-1"));
  EXPECT_EQ(connected_device(), kAir);
}

TEST_F(HomeTest, the_hot_key_introduction_shows_once_and_its_flag_is_written_first) {
  HomeController first(links());
  first.checkHotkeyOnboarding();
  EXPECT_EQ(onboardings, 1);
  EXPECT_TRUE(storage.hasSeenHotkeyOnboarding());
  HomeController second(links());
  second.checkHotkeyOnboarding();
  EXPECT_EQ(onboardings, 1);
  second.checkForUpdate();
  EXPECT_EQ(update_checks, 1);
}

TEST_F(HomeTest, the_remote_dialog_connects_or_switches_the_remote_device_off) {
  storage.setShouldUseRemoteDevice(true);
  HomeController home(links());
  QCoro::waitFor(home.connectRemote());
  ASSERT_EQ((api.args_of<std::string, std::string>("ar_device_remote_device")).size(), 1u);
  EXPECT_EQ(std::get<0>(api.args_of<std::string, std::string>("ar_device_remote_device")[0]),
            "192.168.1.20:4242");
  ASSERT_NE(dialog(), nullptr);
  EXPECT_EQ(dialog()->message(),
            QStringLiteral("Use the following address to connect glasses remotely to the app: "
                           "192.168.1.20:4242\nDisable Remote device from settings if not needed"));
  EXPECT_EQ(dialog()->actionLabels().front(), QStringLiteral("Disable Remote Device"));
  int settings = 0;
  QObject::connect(&home, &HomeController::settingsChanged, [&] { ++settings; });
  dialog()->trigger(0);
  EXPECT_FALSE(storage.shouldUseRemoteDevice());
  EXPECT_FALSE(home.shouldUseRemoteDevice());
  EXPECT_EQ(settings, 1);
  EXPECT_TRUE(gone.empty());

  QCoro::waitFor(home.connectRemote());
  ASSERT_NE(dialog(), nullptr);
  dialog()->trigger(1);
  EXPECT_EQ(gone, std::vector<QString>{core::pages::kDashboard});
  EXPECT_EQ(connected_device()->id, "remote");
  EXPECT_EQ(dialog(), nullptr);
}

TEST_F(HomeTest, settings_changed_there_take_effect_when_they_close) {
  HomeController home(links());
  int settings = 0;
  QObject::connect(&home, &HomeController::settingsChanged, [&] { ++settings; });
  storage.setShouldUseOpenXrDevice(true);
  QCoro::waitFor(home.settings());
  EXPECT_EQ(pushed, std::vector<QString>{core::pages::kSettings});
  EXPECT_EQ(settings, 1);
  EXPECT_TRUE(home.shouldUseOpenXrDevice());
}

// ---- glasses this user may not open ----

TEST(UsbNode, a_listed_usb_device_names_its_node_and_any_other_id_none) {
  const fs::path root = "/dev/bus/usb";
  const std::vector<std::pair<std::string, std::optional<fs::path>>> cases{
      {"DeviceId(Bus(1), Address(5))", root / "001" / "005"},
      {"DeviceId(Bus(12), Address(127))", root / "012" / "127"},
      {"virtual_id", std::nullopt},
      {"openxr_id", std::nullopt},
      {"DeviceId(Bus(1), Address(5))/..", std::nullopt},
      {"DeviceId(Bus(../1), Address(5))", std::nullopt},
      {"DeviceId(Bus(1234), Address(5))", std::nullopt},
  };
  for (const auto& [id, node] : cases) EXPECT_EQ(usb_node_path(id, root), node) << id;
}

TEST_F(HomeTest, listed_glasses_this_user_cannot_open_show_the_notice_and_its_rules_install) {
  const ArDevice air{"DeviceId(Bus(3), Address(9))", "XREAL (#1060)", "XREAL", 0x3318, 0x0424, {}};
  services::LinuxRuleManager::Setup rules;
  rules.rules_folders = {folder / "rules"};
  rules.target_folder = folder / "rules";
  rules.temp_folder = folder.path();
  rules.find_pkexec = [] { return QString(); };
  rules.rules_needed = false;
  std::set<fs::path> openable;
  QString clipboard;
  UsbAccessLinks l;
  l.bridge = &bridge;
  l.rules = std::make_shared<services::LinuxRuleManager>(rules);
  l.usb_nodes = "/nodes";
  l.can_open = [&](const fs::path& node) { return openable.count(node) > 0; };
  l.copy_to_clipboard = [&](const QString& text) { clipboard = text; };
  UsbAccessNotice notice(l);
  EXPECT_FALSE(notice.shown()) << "nothing listed";

  api.answer_value<std::vector<ArDevice>>("glasses_service_get_connected_devices", {air});
  ASSERT_TRUE(QCoro::waitFor(bridge.refreshArDevices()).has_value());
  EXPECT_TRUE(notice.shown());
  openable.insert("/nodes/003/009");
  notice.recheck();
  EXPECT_FALSE(notice.shown()) << "the user may open them";

  openable.clear();
  notice.recheck();
  QCoro::waitFor(notice.install());
  ASSERT_NE(dialog(), nullptr) << "without pkexec: the command to run by hand";
  EXPECT_EQ(dialog()->title(), QStringLiteral("Install USB Udev Rules"));
  dialog()->trigger(1);
  EXPECT_TRUE(clipboard.startsWith(QStringLiteral("sudo cp '")));
}

TEST_F(HomeTest, the_screen_is_drawn_without_and_with_glasses_and_saved_as_screenshots) {
  app::testing::RegisteredScreenServices services(api, folder / "screen.json");
  services.storage.setHasSeenHotkeyOnboarding(true);
  services.storage.setShouldUseOpenXrDevice(true);
  QQmlApplicationEngine engine;
  auto* window = app::testing::load_window(engine, R"(
import QtQuick
import OrvelXr
AppWindow {
    width: 1280; height: 720; visible: true
    HomeView { anchors.fill: parent }
}
)");
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(events_until([&] { return app::testing::find_item(window, "noGlassesWidget"); }));
  EXPECT_NE(app::testing::find_item(window, "connectOpenXrButton"), nullptr);
  events_until([] { return false; }, 300ms);
  EXPECT_TRUE(window->grabWindow().save(app::testing::screenshot_folder() +
                                        QStringLiteral("/home_no_glasses.png")));

  api.answer_value<std::vector<ArDevice>>(
      "glasses_service_get_connected_devices",
      {kAir, device("viture-1", "Viture Luma Pro", adu::ArDeviceType(adu::ar_device::Viture{}))});
  ASSERT_TRUE(QCoro::waitFor(services.bridge.refreshArDevices()).has_value());
  ASSERT_TRUE(events_until([&] { return app::testing::find_item(window, "device_viture-1"); }));
  events_until([] { return false; }, 300ms);
  EXPECT_TRUE(window->grabWindow().save(app::testing::screenshot_folder() +
                                        QStringLiteral("/home_device_list.png")));
}

}  // namespace
}  // namespace app::features::home
