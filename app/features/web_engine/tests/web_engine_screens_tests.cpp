// The "Web Applications" screen and the download dialog over a private store and runtime
// folders: the states they show, a local install from the screen, a failed download with its
// retry, and screenshots of each for a person to look at.
#include <QtQml/qqmlextensionplugin.h>

#include <QFile>
#include <QQmlComponent>
#include <QQuickItem>

#include <gtest/gtest.h>

#include "app/core/dialogs/presenters.h"
#include "app/core/l10n/s.h"
#include "app/core/locator.h"
#include "app/core/preferences.h"
#include "app/features/web_engine/cef_management_controller.h"
#include "app/services/native/testing/fake_native_core_api.h"
#include "app/services/storage_service.h"
#include "app/services/tests/local_http_server.h"
#include "app/services/web_engine/cef_service.h"
#include "app/testing/screen_test_support.h"
#include "shared/test_support/archive_file.h"
#include "shared/test_support/temp_folder.h"

Q_IMPORT_QML_PLUGIN(OrvelXrPlugin)

namespace app::features::web_engine {
namespace {

namespace fs = std::filesystem;
using app::testing::ScreenWindow;
using app::testing::settle;
using services::web_engine::CefDownloadDialog;
using services::web_engine::CefService;
using services::web_engine::CefServiceSetup;
using services::web_engine::CefVersionProvider;

QString text(const fs::path& path) { return QString::fromStdString(path.string()); }

class WebEngineScreens : public ::testing::Test {
 protected:
  WebEngineScreens() {
    core::l10n::S::instance().preheat(QString("en"));
    auto owned = std::make_unique<services::StorageService>(api);
    EXPECT_TRUE(owned->init(store));
    storage = &core::Locator::instance().add(std::move(owned), "StorageService");
    fs::create_directories(folder / "downloads");
  }
  ~WebEngineScreens() override {
    auto& ui = core::dialogs::Presenters::shared();
    for (QObject* route : ui.dialogs()) qobject_cast<core::dialogs::DialogRoute*>(route)->close();
    while (ui.messages()->showing()) ui.messages()->dismiss();
    core::Locator::instance().clear();
  }

  // The service with a runtime folder that starts empty, the program's own runtime folder
  // "program" and the download host `host` (none: the build downloads nothing).
  CefService& register_service(const QString& host = QStringLiteral("https://dl.example")) {
    CefServiceSetup setup;
    setup.runtimeFolder = text(folder / "orvel_web_engine");
    setup.bundledFolder = text(folder / "program");
    setup.downloadsFolder = text(folder / "downloads");
    setup.target = [host] {
      return CefVersionProvider::targetFor("linux", "x64", {host, QByteArray(32, 'd'), 4096});
    };
    setup.words = {"linux_x64", "x64", "Linux (x64)", "orvel_web_engine-linux-x64.zip", "linux"};
    setup.canShowDialog = [] { return true; };
    return core::Locator::instance().add(std::make_unique<CefService>(std::move(setup)),
                                         "CefService");
  }
  QString engine_zip() const {
    const fs::path path = folder / "picked.zip";
    EXPECT_TRUE(test_support::write_archive(
        path, {{"libxr_web_engine.so", "engine"}, {"resources/data.pak", std::string(4096, 'd')}},
        test_support::ArchiveForm::Zip));
    return text(path);
  }
  // The dialog host of the app's main window, over the test's window.
  static void host_dialogs(ScreenWindow& screen) {
    static QQmlComponent* component = nullptr;
    component = new QQmlComponent(&screen.engine(), &screen.engine());
    component->setData("import OrvelXr\nCefDownloadDialogHost {}", QUrl());
    auto* host = qobject_cast<QQuickItem*>(component->create());
    ASSERT_NE(host, nullptr) << component->errorString().toStdString();
    host->setParentItem(screen.window()->contentItem());
    host->setParent(screen.window()->contentItem());  // it goes with the window
  }
  static QString shown(ScreenWindow& screen, const char* name) {
    QQuickItem* item = screen.find(name);
    return item ? item->property("text").toString() : QStringLiteral("<missing>");
  }

  test_support::TempFolder folder;
  std::shared_ptr<core::Preferences> store =
      std::make_shared<core::Preferences>(folder / "ui_preferences.json");
  services::native::testing::FakeNativeCoreApi api;
  services::StorageService* storage = nullptr;
};

TEST_F(WebEngineScreens, the_screen_installs_a_local_zip_through_the_dialog) {
  CefService& service = register_service();
  ScreenWindow screen(1000, 900);
  ASSERT_NE(screen.show("features/web_engine/CefManagementView.qml"), nullptr);
  host_dialogs(screen);
  EXPECT_EQ(shown(screen, "badge"), "Not Installed");
  EXPECT_EQ(shown(screen, "mainButton"), "Download Web Engine (~140 MB)");
  screen.save("web_engine_not_installed.png");

  auto* controller = screen.find("CefManagementView")->findChild<CefManagementController*>();
  ASSERT_NE(controller, nullptr);
  controller->setWebAppsEnabled(!storage->webAppsEnabled());
  EXPECT_EQ(controller->webAppsEnabled(), storage->webAppsEnabled());
  EXPECT_EQ(store->get_bool("isWebAppsEnabled"), storage->webAppsEnabled());

  controller->installLocalZip(engine_zip());
  ASSERT_TRUE(settle([&] { return service.downloadDialog() != nullptr; }));
  ASSERT_TRUE(settle([&] { return service.downloadDialog()->completed(); }));
  EXPECT_EQ(shown(screen, "statusLine"), "Installation complete!");
  screen.save("web_engine_dialog_complete.png");
  // It closes itself shortly after.
  ASSERT_TRUE(settle([&] { return service.downloadDialog() == nullptr; }));
  EXPECT_EQ(shown(screen, "badge"), "Installed & Ready");
  EXPECT_EQ(shown(screen, "mainButton"), "Re-download / Repair");
  EXPECT_EQ(controller->installedVersionText(), "v154.5.0");
  EXPECT_EQ(controller->location(), text(folder / "orvel_web_engine"));
  screen.drawFrames(30);  // past the dialog's closing fade
  screen.save("web_engine_installed.png");
}

TEST_F(WebEngineScreens, a_failed_download_offers_a_retry_in_the_dialog) {
  services::testing::LocalHttpServer server([](const services::testing::HttpExchange&) {
    services::testing::HttpReply reply;
    reply.status = 404;
    return reply;
  });
  CefService& service = register_service(server.url());
  ScreenWindow screen(1000, 720);
  ASSERT_NE(screen.show("features/web_engine/CefManagementView.qml"), nullptr);
  host_dialogs(screen);
  bool closedWith = true;
  auto prompt = [](CefService& service, bool& result) -> QCoro::Task<void> {
    result = co_await service.promptDownloadDialog();
  };
  auto task = prompt(service, closedWith);
  ASSERT_TRUE(settle([&] { return service.downloadDialog() != nullptr; }));
  CefDownloadDialog* dialog = service.downloadDialog();
  EXPECT_EQ(dialog->title(), "Orvel Web Engine");
  EXPECT_EQ(dialog->mainLabel(), "Download");
  EXPECT_FALSE(dialog->showsProgress());
  screen.save("web_engine_dialog_idle.png");

  dialog->startInstall();
  ASSERT_TRUE(settle([&] { return !dialog->error().isEmpty(); }));
  EXPECT_EQ(dialog->error(), "Failed to download Orvel Web Engine: HTTP 404");
  EXPECT_EQ(dialog->mainLabel(), "Retry");
  EXPECT_EQ(dialog->statusLine(), "Installation failed");  // the box below holds the error
  EXPECT_TRUE(dialog->showsProgress());
  screen.save("web_engine_dialog_error.png");
  dialog->cancel();
  ASSERT_TRUE(settle([&] { return service.downloadDialog() == nullptr; }));
  QCoro::waitFor(std::move(task));
  EXPECT_FALSE(closedWith);
  EXPECT_FALSE(service.isInstalled());
}

TEST_F(WebEngineScreens, a_build_without_a_download_offers_the_local_zip_only) {
  folder.write("program/libxr_web_engine.so", "engine");
  CefService& service = register_service(QString());
  ScreenWindow screen(1000, 900);
  ASSERT_NE(screen.show("features/web_engine/CefManagementView.qml"), nullptr);
  host_dialogs(screen);
  auto* controller = screen.find("CefManagementView")->findChild<CefManagementController*>();
  ASSERT_NE(controller, nullptr);
  EXPECT_FALSE(controller->canDownload());
  EXPECT_EQ(shown(screen, "badge"), "Installed & Ready");  // the program's own runtime
  EXPECT_FALSE(screen.find("mainButton")->isVisible());
  screen.save("web_engine_no_download.png");

  controller->installLocalZip(text(folder / "gone.zip"));
  ASSERT_TRUE(settle([&] { return service.downloadDialog() != nullptr; }));
  CefDownloadDialog* dialog = service.downloadDialog();
  ASSERT_TRUE(settle([&] { return !dialog->error().isEmpty(); }));
  EXPECT_FALSE(dialog->canDownload());
  screen.drawFrames(2);
  EXPECT_FALSE(screen.find("dialogMainButton")->isVisible());  // no "Retry" that cannot work
  screen.save("web_engine_no_download_dialog.png");
  dialog->cancel();
}

TEST_F(WebEngineScreens, an_outdated_runtime_asks_for_its_update) {
  CefService& service = register_service();
  folder.write("orvel_web_engine/libxr_web_engine.so", "engine");
  folder.write("orvel_web_engine/version.json", R"({"version": "154.0.1"})");
  CefManagementController controller(service, storage, nullptr);
  EXPECT_EQ(controller.badge(), "Update Required");
  EXPECT_EQ(controller.mainButtonLabel(), "Update to v154.5.0");
  EXPECT_EQ(controller.installedVersionText(), "v154.0.1");
  EXPECT_EQ(controller.requiredVersionText(), "v154.5.0");
  CefDownloadDialog dialog(service, false, QString());
  EXPECT_EQ(dialog.title(), "Update Orvel Web Engine");
  EXPECT_EQ(dialog.mainLabel(), "Update");
  folder.write("orvel_web_engine/version.json", "{}");
  controller.verify();
  EXPECT_EQ(controller.badge(), "Installed & Ready");
  EXPECT_EQ(controller.installedVersionText(), "Installed (Unversioned)");
  EXPECT_FALSE(service.isCefAvailable());  // a runtime of unknown version is not handed over
}

TEST_F(WebEngineScreens, verify_installation_tells_what_it_found) {
  register_service();
  ScreenWindow screen(1000, 900);  // the messages show in its window
  ASSERT_NE(screen.show("features/web_engine/CefManagementView.qml"), nullptr);
  auto& controller = *screen.find("CefManagementView")->findChild<CefManagementController*>();
  auto* messages = core::dialogs::Presenters::shared().messages();
  const auto told = [&] {
    const QString text = messages->showing() ? messages->currentText() : QString();
    while (messages->showing()) messages->dismiss();
    return text;
  };
  controller.verify();
  EXPECT_EQ(told(), "Orvel Web Engine is not installed");
  folder.write("orvel_web_engine/libxr_web_engine.so", "engine");
  folder.write("orvel_web_engine/version.json", R"({"version": "154.0.1"})");
  controller.verify();
  EXPECT_EQ(told(), "Orvel Web Engine needs an update to v154.5.0");
  folder.write("orvel_web_engine/version.json", R"({"version": "154.5.0"})");
  controller.verify();
  screen.drawFrames(2);
  screen.save("web_engine_verified.png");
  EXPECT_EQ(told(), "Orvel Web Engine is installed and ready");
}

// A picked file that is no ZIP, or one cut short, ends the install with the reader's error in
// the dialog's box, said once: the status line above it does not repeat it.
TEST_F(WebEngineScreens, a_bad_local_zip_shows_its_error_once_in_the_dialog) {
  CefService& service = register_service();
  ScreenWindow screen(1000, 900);
  ASSERT_NE(screen.show("features/web_engine/CefManagementView.qml"), nullptr);
  host_dialogs(screen);
  auto* controller = screen.find("CefManagementView")->findChild<CefManagementController*>();
  ASSERT_NE(controller, nullptr);
  const std::string whole = [&] {
    const QString zip = engine_zip();
    QFile file(zip);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll().toStdString();
  }();
  struct Case {
    const char* name;
    std::string bytes;
    const char* error;
  };
  const Case cases[] = {
      {"not_a_zip", "This is a text file, not an archive.\n", "not an archive"},
      {"cut_short", whole.substr(0, whole.size() / 2), "damaged"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = std::string(c.name) + ".zip";
    folder.write(name, c.bytes);
    controller->installLocalZip(text(folder / name));
    ASSERT_TRUE(settle([&] { return service.downloadDialog() != nullptr; }));
    CefDownloadDialog* dialog = service.downloadDialog();
    ASSERT_TRUE(settle([&] { return !dialog->error().isEmpty(); }));
    EXPECT_TRUE(dialog->error().contains(c.error)) << dialog->error().toStdString();
    screen.drawFrames(2);
    EXPECT_TRUE(screen.find("errorText")->isVisible());
    EXPECT_TRUE(shown(screen, "errorText").contains(c.error));
    EXPECT_EQ(shown(screen, "statusLine"), "Installation failed");
    EXPECT_TRUE(dialog->percentText().isEmpty());  // no stale percentage beside it
    EXPECT_EQ(dialog->mainLabel(), "Retry");
    screen.save(QString("web_engine_dialog_%1.png").arg(c.name));
    dialog->cancel();
    ASSERT_TRUE(settle([&] { return service.downloadDialog() == nullptr; }));
  }
  EXPECT_FALSE(service.isInstalled());
}

}  // namespace
}  // namespace app::features::web_engine
