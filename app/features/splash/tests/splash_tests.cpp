// The start checks: the USB rules text, check and hardened install; the checks' order, where the
// splash leaves for, and what each fix button does; the screen drawn with what is missing.

#include <sys/stat.h>

#include <set>

#include <gtest/gtest.h>

#include <QtQml/qqmlextensionplugin.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <QCoro/QCoroTask>

#include "app/core/dialogs/presenters.h"
#include "app/core/l10n/s.h"
#include "app/core/locator.h"
#include "app/features/splash/linux_rule_manager.h"
#include "app/features/splash/splash_controller.h"
#include "app/features/splash/usb_access.h"
#include "app/services/native/native_bridge_service.h"
#include "app/services/native/testing/fake_native_core_api.h"
#include "app/services/native/testing/fake_renderer_link.h"
#include "app/services/storage_service.h"
#include "app/services/tests/service_test_support.h"
#include "app/testing/quick_screens.h"
#include "app/testing/screen_services.h"
#include "shared/test_support/temp_folder.h"

Q_IMPORT_QML_PLUGIN(OrvelXrPlugin)

namespace app::features::splash {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using core::dialogs::DialogRoute;
using core::dialogs::Presenters;
using services::native::testing::FakeNativeCoreApi;
using services::testing::events_until;

std::string read_text(const fs::path& path) {
  QFile file(QString::fromStdString(path.string()));
  return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

// ---- the rules file and its installation ----

class RulesTest : public ::testing::Test {
 protected:
  RulesTest() {
    for (const char* name : {"etc", "lib", "tmp", "target"}) fs::create_directories(folder / name);
  }
  LinuxRuleManager::Setup setup() {
    LinuxRuleManager::Setup s;
    s.rules_folders = {folder / "etc", folder / "lib"};
    s.target_folder = folder / "target";
    s.temp_folder = folder / "tmp";
    s.find_pkexec = [this] { return pkexec; };
    s.run = [this](QStringList argv) -> QCoro::Task<ElevatedRun> {
      runs.push_back(argv);
      // What root would copy, read while the run lasts.
      staged_text = read_text(argv.value(5).toStdString());
      struct stat info {};
      staged_folder_mode =
          ::stat(fs::path(argv.value(5).toStdString()).parent_path().c_str(), &info) == 0
              ? (info.st_mode & 0777)
              : 0;
      co_return ElevatedRun{exit_code, QStringLiteral("out"), QStringLiteral("err")};
    };
    return s;
  }

  test_support::TempFolder folder;
  QString pkexec = QStringLiteral("/usr/bin/pkexec");
  int exit_code = 0;
  std::vector<QStringList> runs;
  std::string staged_text;
  unsigned staged_folder_mode = 0;
};

TEST_F(RulesTest, the_rules_grant_the_seated_user_every_glasses_id_and_nothing_else) {
  const std::string text = udev_rules_text().toStdString();
  EXPECT_NE(text.find("SUBSYSTEM==\"usb\", ATTRS{idVendor}==\"3318\", TAG+=\"uaccess\"\n"),
            std::string::npos);
  EXPECT_NE(text.find("KERNEL==\"hidraw*\", SUBSYSTEM==\"hidraw\", ATTRS{idVendor}==\"35ca\", "
                      "TAG+=\"uaccess\"\n"),
            std::string::npos);
  // A chip maker's vendor id is matched only with the glasses' own products.
  EXPECT_NE(text.find("ATTRS{idVendor}==\"0483\", ATTRS{idProduct}==\"5750\""), std::string::npos);
  EXPECT_EQ(text.find("ATTRS{idVendor}==\"0483\", TAG"), std::string::npos);
  for (const char* never : {"MODE", "RUN", "0666", "GROUP"}) {
    EXPECT_EQ(text.find(never), std::string::npos) << never;
  }
}

TEST_F(RulesTest, rules_count_as_installed_only_with_the_shipped_content_under_their_name) {
  const std::string rules = udev_rules_text().toStdString();
  struct Case {
    const char* what;
    std::function<void()> arrange;
    bool installed;
  };
  const std::vector<Case> cases{
      {"nothing installed", [] {}, false},
      {"an older text in /etc", [&] { folder.write("etc/70-orvelxr-drivers.rules", "# old\n"); },
       false},
      {"the text under another name", [&] { folder.write("etc/99-other.rules", rules); }, false},
      {"a folder under the name",
       [&] { fs::create_directories(folder / "etc/70-orvelxr-drivers.rules"); }, false},
      {"the text in /usr/lib", [&] { folder.write("lib/70-orvelxr-drivers.rules", rules); }, true},
      {"the text in /etc", [&] { folder.write("etc/70-orvelxr-drivers.rules", rules); }, true},
  };
  for (const auto& c : cases) {
    for (const char* sub : {"etc", "lib"}) {
      fs::remove_all(folder / sub);
      fs::create_directories(folder / sub);
    }
    c.arrange();
    EXPECT_EQ(LinuxRuleManager(setup()).has_rules_installed(), c.installed) << c.what;
  }
  auto not_needed = setup();
  not_needed.rules_needed = false;
  EXPECT_TRUE(LinuxRuleManager(not_needed).has_rules_installed());
}

TEST_F(RulesTest, a_shipped_rules_file_is_what_counts_and_what_is_installed) {
  folder.write("shipped.rules", "# shipped by the package\n");
  auto s = setup();
  s.bundled_path = QString::fromStdString((folder / "shipped.rules").string());
  LinuxRuleManager rules(s);
  EXPECT_EQ(rules.bundled_rules(), QStringLiteral("# shipped by the package\n"));
  EXPECT_TRUE(QCoro::waitFor(rules.install_rules()));
  EXPECT_EQ(staged_text, "# shipped by the package\n");
}

TEST_F(RulesTest, install_passes_the_private_staged_copy_as_an_argument_to_a_fixed_script) {
  // A file planted where a shared temporary name would have been is never used.
  folder.write("tmp/70-orvelxr-drivers.rules", "RUN+=\"/bin/evil\"\n");
  LinuxRuleManager rules(setup());
  ASSERT_TRUE(QCoro::waitFor(rules.install_rules()));
  ASSERT_EQ(runs.size(), 1u);
  const QStringList& argv = runs[0];
  ASSERT_EQ(argv.size(), 7);
  EXPECT_EQ(argv[0], pkexec);
  EXPECT_EQ(argv[1], QStringLiteral("/bin/sh"));
  EXPECT_EQ(argv[2], QStringLiteral("-c"));
  EXPECT_EQ(argv[3], QStringLiteral("install -m 0644 -o root -g root -- \"$1\" \"$2\" &&\n"
                                    "udevadm control --reload-rules &&\n"
                                    "udevadm trigger\n"));
  EXPECT_EQ(argv[4], QStringLiteral("sh"));
  EXPECT_NE(argv[5], QString::fromStdString((folder / "tmp/70-orvelxr-drivers.rules").string()));
  EXPECT_TRUE(argv[5].endsWith(QStringLiteral("/70-orvelxr-drivers.rules")));
  EXPECT_EQ(argv[6], QString::fromStdString((folder / "target/70-orvelxr-drivers.rules").string()));
  EXPECT_EQ(staged_text, udev_rules_text().toStdString());
  EXPECT_EQ(staged_folder_mode, 0700u);
  // The staged copy and its folder are gone afterwards.
  EXPECT_FALSE(fs::exists(fs::path(argv[5].toStdString()).parent_path()));
  EXPECT_GE(services::testing::log_lines_ending_with("Result out, Err: err"), 1);
}

TEST_F(RulesTest, a_refused_or_failed_install_and_a_missing_pkexec_answer_false) {
  exit_code = 126;  // pkexec: authentication refused
  EXPECT_FALSE(QCoro::waitFor(LinuxRuleManager(setup()).install_rules()));
  EXPECT_EQ(runs.size(), 1u);
  pkexec.clear();
  LinuxRuleManager without(setup());
  EXPECT_FALSE(without.has_pkexec());
  EXPECT_FALSE(QCoro::waitFor(without.install_rules()));
  EXPECT_EQ(runs.size(), 1u);
}

TEST_F(RulesTest, the_manual_command_keeps_an_odd_temporary_path_one_word) {
  fs::create_directories(folder / "tmp/it's here");
  auto s = setup();
  s.temp_folder = folder / "tmp/it's here";
  const QString command = LinuxRuleManager(s).manual_rules_install_command();
  const QString prefix = QStringLiteral("sudo cp '");
  ASSERT_TRUE(command.startsWith(prefix)) << command.toStdString();
  EXPECT_TRUE(command.contains(QStringLiteral("it'\\''s here/orvelxr-udev-")));
  EXPECT_TRUE(command.endsWith(
      QStringLiteral("70-orvelxr-drivers.rules' ") +
      QString::fromStdString((folder / "target/70-orvelxr-drivers.rules").string()) +
      QStringLiteral(" &&\nsudo udevadm control --reload-rules &&\nsudo udevadm trigger\n")));
  EXPECT_EQ(shell_quoted(QStringLiteral("a b")), QStringLiteral("'a b'"));
}

TEST_F(RulesTest, the_copy_a_manual_command_names_lasts_until_the_app_ends) {
  std::vector<std::function<void()>> at_exit;
  auto s = setup();
  s.at_exit = [&](std::function<void()> clean_up) { at_exit.push_back(std::move(clean_up)); };
  const QString command = LinuxRuleManager(s).manual_rules_install_command();
  ASSERT_EQ(at_exit.size(), 1u);
  const auto staged = fs::directory_iterator(folder / "tmp");
  ASSERT_NE(staged, fs::directory_iterator()) << "the command's copy is there to be run";
  const fs::path staged_folder = staged->path();
  EXPECT_TRUE(command.contains(QString::fromStdString(staged_folder.string())));
  for (auto& clean_up : at_exit) clean_up();
  EXPECT_FALSE(fs::exists(staged_folder));
  EXPECT_TRUE(fs::is_empty(folder / "tmp"));
}

// ---- the checks and the screen's actions ----

class SplashTest : public ::testing::Test {
 protected:
  SplashTest() {
    core::l10n::S::instance().preheat(QStringLiteral("en"));
    api.delay = 1ms;
    api.answer_value<bool>("has_accessibility_permission", true);
    api.answer_value<bool>("virtual_display_check_driver_installed", true);
    EXPECT_TRUE(storage.init(std::make_shared<core::Preferences>(folder / "prefs.json")));
    Presenters::shared().setHost(&host);
  }
  ~SplashTest() override {
    for (QObject* route : Presenters::shared().dialogs())
      qobject_cast<DialogRoute*>(route)->close();
    while (Presenters::shared().messages()->showing()) Presenters::shared().messages()->dismiss();
    Presenters::shared().setHost(nullptr);
  }

  SplashLinks links() {
    SplashLinks l;
    l.api = &api;
    l.bridge = &bridge;
    l.storage = &storage;
    l.driver_folder = QString::fromStdString((folder / "driver").string());
    l.offers_driver_install = true;
    l.driver_settle = 1ms;
    LinuxRuleManager::Setup rules;
    rules.rules_folders = {folder / "rules"};
    rules.target_folder = folder / "rules";
    rules.temp_folder = folder.path();
    rules.find_pkexec = [this] { return pkexec; };
    rules.run = [this](QStringList) -> QCoro::Task<ElevatedRun> {
      ++installs;
      co_return ElevatedRun{install_exit, {}, {}};
    };
    rules.rules_needed = udev_needed;
    l.rules = std::make_shared<LinuxRuleManager>(rules);
    l.go = [this](const QString& page) { pages.push_back(page); };
    l.copy_to_clipboard = [this](const QString& text) { clipboard = text; };
    return l;
  }
  std::unique_ptr<SplashController> checked() {
    auto controller = std::make_unique<SplashController>(links());
    QCoro::waitFor(controller->checkPermissions());
    return controller;
  }
  QString message() const { return Presenters::shared().messages()->currentText(); }
  DialogRoute* dialog() const {
    const auto dialogs = Presenters::shared().dialogs();
    return dialogs.isEmpty() ? nullptr : qobject_cast<DialogRoute*>(dialogs.back());
  }

  test_support::TempFolder folder;
  QObject host;
  FakeNativeCoreApi api;
  services::StorageService storage{api};
  services::native::NativeBridgeService bridge{api, storage};
  bool udev_needed = false;
  QString pkexec;
  int install_exit = 0;
  int installs = 0;
  std::vector<QString> pages;
  QString clipboard;
};

TEST_F(SplashTest, with_every_check_passed_the_first_start_leaves_for_app_info_and_later_for_home) {
  auto first = checked();
  EXPECT_TRUE(first->allGranted());
  EXPECT_EQ(pages, std::vector<QString>{QString::fromLatin1(kAppInfoPage)});
  EXPECT_EQ(storage.preferences().get_bool(QStringLiteral("isFirstTime")), false);
  auto second = checked();
  EXPECT_EQ(pages.back(), QString::fromLatin1(kHomePage));
  EXPECT_EQ(api.call_names(),
            (std::vector<std::string>{
                "has_accessibility_permission", "virtual_display_check_driver_installed",
                "has_accessibility_permission", "virtual_display_check_driver_installed"}));
}

TEST_F(SplashTest, two_runs_of_the_checks_leave_once_so_a_first_start_still_shows_app_info) {
  auto controller = std::make_unique<SplashController>(links());
  // The screen's creation and the window's activation both start the checks.
  controller->start();
  controller->start();
  ASSERT_TRUE(events_until([&] { return !pages.empty(); }));
  events_until([] { return false; }, 50ms);
  EXPECT_EQ(pages, std::vector<QString>{QString::fromLatin1(kAppInfoPage)});
  controller->goToHome();
  EXPECT_EQ(pages.size(), 1u);
}

TEST_F(SplashTest, what_is_missing_is_listed_in_the_screens_order_and_nothing_navigates) {
  struct Case {
    const char* what;
    bool accessibility;
    bool driver;
    bool supported;
    bool offers_install;
    bool udev_needed;
    QStringList missing;
    bool leaves;
  };
  // Missing USB rules never hold a first start back: a user without root goes on.
  const std::vector<Case> cases{
      {"everything missing",
       false,
       false,
       true,
       true,
       true,
       {"driver", "accessibility", "udev"},
       false},
      {"only the driver", true, false, true, true, false, {"driver"}, false},
      {"no virtual display support", true, false, false, true, false, {}, true},
      {"no driver to install on this platform", true, false, true, false, false, {}, true},
      {"only the USB rules", true, true, true, true, true, {"udev"}, true},
  };
  for (const auto& c : cases) {
    pages.clear();
    api.answer_value<bool>("has_accessibility_permission", c.accessibility);
    api.answer_value<bool>("virtual_display_check_driver_installed", c.driver);
    api.answer_value<bool>("virtual_display_is_supported", c.supported);
    api.answer_value<std::vector<std::string>>("get_known_monitor_names", {});
    services::native::testing::FakeRendererLink link;
    services::native::NativeBridgeService service{api, storage};
    ASSERT_TRUE(QCoro::waitFor(service.init(link)).has_value());
    udev_needed = c.udev_needed;
    auto l = links();
    l.bridge = &service;
    l.offers_driver_install = c.offers_install;
    SplashController controller(l);
    QCoro::waitFor(controller.checkPermissions());
    EXPECT_EQ(controller.missingItems(), c.missing) << c.what;
    EXPECT_FALSE(controller.checking()) << c.what;
    EXPECT_EQ(!pages.empty(), c.leaves) << c.what;
  }
}

TEST_F(SplashTest, a_failing_native_check_keeps_the_progress_and_later_results) {
  api.fail<bool>("virtual_display_check_driver_installed",
                 {services::native::NativeErrorKind::Call, "driver pipe closed"});
  auto controller = checked();
  EXPECT_TRUE(controller->checking());
  EXPECT_EQ(controller->results().accessibility, true);
  EXPECT_FALSE(controller->results().udev_rules.has_value());
  EXPECT_TRUE(pages.empty());
  // Closing the app on the splash keeps the next start a first start.
  EXPECT_FALSE(storage.preferences().contains(QStringLiteral("isFirstTime")));
}

TEST_F(SplashTest, results_that_arrive_after_the_screen_closed_are_dropped) {
  api.delay = 20ms;
  auto controller = std::make_unique<SplashController>(links());
  controller->start();
  controller.reset();
  EXPECT_FALSE(events_until([&] { return !pages.empty(); }, 200ms));
}

TEST_F(SplashTest, granting_the_last_missing_permission_shows_continue_without_leaving) {
  api.answer_value<bool>("has_accessibility_permission", false);
  auto controller = checked();
  ASSERT_EQ(controller->missingItems(), QStringList{QStringLiteral("accessibility")});
  api.answer_value<bool>("request_accessibility_permission", false);
  QCoro::waitFor(controller->requestAccessibility());
  EXPECT_EQ(message(), QStringLiteral("Unable to verify permission status"));
  api.answer_value<bool>("request_accessibility_permission", true);
  QCoro::waitFor(controller->requestAccessibility());
  EXPECT_TRUE(controller->allGranted());
  EXPECT_TRUE(pages.empty());
  controller->goToHome();
  EXPECT_EQ(pages, std::vector<QString>{QString::fromLatin1(kAppInfoPage)});
}

TEST_F(SplashTest, a_missing_installer_fails_the_driver_install_with_its_text) {
  api.answer_value<bool>("virtual_display_check_driver_installed", false);
  auto controller = checked();
  QCoro::waitFor(controller->installDriver());
  EXPECT_EQ(message(), QStringLiteral("Failed to install drivers: Installer file not found"));
  EXPECT_EQ(api.calls_named("run_as_admin"), 0);
  EXPECT_EQ(controller->results().driver, false);
}

TEST_F(SplashTest, the_driver_install_starts_the_installer_then_checks_again) {
  api.answer_value<bool>("virtual_display_check_driver_installed", false);
  auto controller = checked();
  folder.write("driver/installer.bat", "@echo off\n");
  api.answer_value<bool>("virtual_display_check_driver_installed", true);
  QCoro::waitFor(controller->installDriver());
  ASSERT_EQ(api.calls_named("run_as_admin"), 1);
  EXPECT_TRUE(controller->allGranted());
  EXPECT_TRUE(pages.empty());

  api.fail<void>("run_as_admin", {services::native::NativeErrorKind::Call, "refused"});
  QCoro::waitFor(controller->installDriver());
  EXPECT_EQ(message(), QStringLiteral("Failed to install drivers: Failed to install drivers"));
}

TEST_F(SplashTest, usb_rules_without_pkexec_open_the_manual_dialog_whose_confirm_copies) {
  udev_needed = true;
  auto controller = checked();
  ASSERT_EQ(controller->missingItems(), QStringList{QStringLiteral("udev")});
  QCoro::waitFor(controller->installUdevRules());
  EXPECT_EQ(installs, 0);
  DialogRoute* shown = dialog();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->title(), QStringLiteral("Install USB Udev Rules"));
  EXPECT_TRUE(shown->message().startsWith(
      QStringLiteral("Run this command in terminal as root:\n\nsudo cp '")));
  shown->trigger(1);
  EXPECT_TRUE(clipboard.startsWith(QStringLiteral("sudo cp '")));
  EXPECT_TRUE(clipboard.endsWith(QStringLiteral("sudo udevadm trigger\n")));
  EXPECT_TRUE(Presenters::shared().dialogs().isEmpty());
}

TEST_F(SplashTest, usb_rules_with_pkexec_report_success_or_fall_back_to_the_manual_dialog) {
  udev_needed = true;
  pkexec = QStringLiteral("/usr/bin/pkexec");
  auto controller = checked();
  QCoro::waitFor(controller->installUdevRules());
  EXPECT_EQ(installs, 1);
  EXPECT_EQ(message(), QStringLiteral("Updating Rules please refresh"));
  EXPECT_EQ(dialog(), nullptr);
  install_exit = 127;
  QCoro::waitFor(controller->installUdevRules());
  EXPECT_EQ(installs, 2);
  ASSERT_NE(dialog(), nullptr);
  EXPECT_EQ(dialog()->title(), QStringLiteral("Install USB Udev Rules"));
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

TEST_F(SplashTest, listed_glasses_this_user_cannot_open_show_the_notice_and_its_rules_install) {
  const native_core::api::models::ArDevice air{
      "DeviceId(Bus(3), Address(9))", "XREAL (#1060)", "XREAL", 0x3318, 0x0424, {}};
  std::set<fs::path> openable;
  UsbAccessLinks l;
  l.bridge = &bridge;
  l.rules = links().rules;
  l.usb_nodes = "/nodes";
  l.can_open = [&](const fs::path& node) { return openable.count(node) > 0; };
  l.copy_to_clipboard = [this](const QString& text) { clipboard = text; };
  UsbAccessNotice notice(l);
  EXPECT_FALSE(notice.shown()) << "nothing listed";

  api.answer_value<std::vector<native_core::api::models::ArDevice>>(
      "glasses_service_get_connected_devices", {air});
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

// ---- the screen ----

TEST_F(SplashTest, the_screen_lists_the_missing_items_and_is_saved_as_a_screenshot) {
  Presenters::shared().setHost(nullptr);
  api.answer_value<bool>("has_accessibility_permission", false);
  // The screen's own controller finds these; the system's rules folders hold no rules here.
  app::testing::RegisteredScreenServices services(api, folder / "screen_prefs.json");
  QQmlApplicationEngine engine;
  auto* window = app::testing::load_window(engine, R"(
import QtQuick
import OrvelXr
AppWindow {
    width: 1280; height: 720; visible: true
    SplashView { objectName: "splash"; anchors.fill: parent }
}
)");
  ASSERT_NE(window, nullptr);
  auto* missing = app::testing::find_item(window, QStringLiteral("missingBlock"));
  ASSERT_NE(missing, nullptr);
  ASSERT_TRUE(events_until([&] { return missing->isVisible(); }));
  auto* fix = app::testing::find_item(window, QStringLiteral("fix_accessibility"));
  ASSERT_NE(fix, nullptr);
  EXPECT_TRUE(fix->isVisible());
  events_until([] { return false; }, 300ms);
  const QImage image = window->grabWindow();
  EXPECT_TRUE(
      image.save(app::testing::screenshot_folder() + QStringLiteral("/splash_missing_items.png")));
  EXPECT_EQ(image.pixelColor(8, 8), QColor::fromRgba(0xFF6D28D9));
}

}  // namespace
}  // namespace app::features::splash
