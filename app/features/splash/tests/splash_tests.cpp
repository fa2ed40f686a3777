// The start checks: the checks' order, where the splash leaves for, and what each fix button does;
// the screen drawn with what is missing.

#include <sys/stat.h>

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
#include <QTextLayout>

#include <QCoro/QCoroTask>

#include "app/core/dialogs/presenters.h"
#include "app/core/l10n/s.h"
#include "app/core/locator.h"
#include "app/features/splash/splash_controller.h"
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
using services::ElevatedRun;
using services::LinuxRuleManager;
using services::native::testing::FakeNativeCoreApi;
using services::testing::events_until;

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
  // Wrapped narrow, the command's lines break only at its spaces, never inside a path.
  QFont font;
  font.setPixelSize(15);
  for (const QString& paragraph : shown->message().split(QLatin1Char('\n'))) {
    QTextLayout layout(paragraph, font);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      line.setLineWidth(260);
      const int end = line.textStart() + line.textLength();
      if (end < paragraph.size()) {
        EXPECT_TRUE(paragraph[end - 1].isSpace())
            << "a break inside " << paragraph.left(end).toStdString() << " | "
            << paragraph.mid(end).toStdString();
      }
    }
    layout.endLayout();
  }
  shown->trigger(1);
  EXPECT_TRUE(clipboard.startsWith(QStringLiteral("sudo cp '")));
  EXPECT_TRUE(clipboard.endsWith(QStringLiteral("sudo udevadm trigger\n")));
  EXPECT_FALSE(clipboard.contains(QChar(0x2060)));  // the copy is the plain command
  EXPECT_TRUE(Presenters::shared().dialogs().isEmpty());
  EXPECT_EQ(message(), QStringLiteral("Command copied to the clipboard"));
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

TEST_F(SplashTest, the_manual_command_dialog_is_saved_as_a_screenshot) {
  udev_needed = true;
  QQmlApplicationEngine engine;
  auto* window = app::testing::load_window(engine, R"(
import QtQuick
import OrvelXr
AppWindow { width: 900; height: 600; visible: true }
)");
  ASSERT_NE(window, nullptr);
  auto controller = checked();
  QCoro::waitFor(controller->installUdevRules());
  QQuickItem* shown = nullptr;
  ASSERT_TRUE(events_until([&] {
    shown = app::testing::find_item(window, QStringLiteral("dialogAction1"));
    return shown != nullptr && shown->isVisible();
  }));
  events_until([] { return false; }, 300ms);
  EXPECT_TRUE(window->grabWindow().save(app::testing::screenshot_folder() +
                                        QStringLiteral("/usb_rules_manual_command.png")));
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
