// The settings screen's logic against a private preferences store and scripted links: the tile
// texts, the switches, the sign-out and reset dialogs, the camera permission.
#include "app/features/settings/settings_controller.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>
#include <QCoro/QCoroTimer>

#include "app/core/dialogs/presenters.h"
#include "app/core/l10n/s.h"
#include "app/core/locator.h"
#include "app/core/preferences.h"
#include "app/features/settings/camera_permission.h"
#include "app/features/settings/settings_texts.h"
#include "app/services/native/testing/fake_native_core_api.h"
#include "app/services/storage_service.h"
#include "app/services/update/feed_updater.h"
#include "app/services/update/in_app_update_service.h"
#include "shared/test_support/eventually.h"
#include "shared/test_support/temp_folder.h"

namespace app::features::settings {
namespace {

using core::dialogs::DialogRoute;
using core::dialogs::Presenters;

TEST(ProfileTile, falls_back_from_the_name_to_the_address_to_the_defaults) {
  struct Case {
    std::optional<QString> name;
    std::optional<QString> email;
    QString letter;
    QString title;
    std::optional<QString> subtitle;
    QString signOutOf;
  };
  const std::vector<Case> cases{
      {"ada lovelace", "ada@example.org", "A", "ada lovelace", "ada@example.org",
       "ada@example.org"},
      {std::nullopt, "bob@example.org", "B", "bob@example.org", std::nullopt, "bob@example.org"},
      {"", "carol@example.org", "C", "carol@example.org", std::nullopt, "carol@example.org"},
      {"dora", std::nullopt, "D", "dora", std::nullopt, "dora"},
      {std::nullopt, std::nullopt, "U", "OrvelXR User", std::nullopt, "your account"},
      {"", "", "U", "OrvelXR User", std::nullopt, "your account"},
      {QString::fromUtf8("\U0001F600 smile"), std::nullopt, QString::fromUtf8("\U0001F600"),
       QString::fromUtf8("\U0001F600 smile"), std::nullopt, QString::fromUtf8("\U0001F600 smile")},
  };
  for (const Case& c : cases) {
    const AccountUser user{c.name, c.email};
    const ProfileTile tile = profileTile(user);
    EXPECT_EQ(tile.avatarLetter, c.letter) << c.title.toStdString();
    EXPECT_EQ(tile.title, c.title);
    EXPECT_EQ(tile.subtitle, c.subtitle) << c.title.toStdString();
    EXPECT_EQ(signOutMessage(user),
              QStringLiteral("Are you sure you want to sign out of ") + c.signOutOf + "?");
  }
}

TEST(WebAppsStatus, the_first_row_that_holds_wins) {
  struct Case {
    WebAppsState state;
    WebAppsStatus status;
  };
  const std::vector<Case> cases{
      {{false, true, true, "120.1", "121.0"}, {"Disabled", StatusStyle::grey}},
      {{false, false, false, "", ""}, {"Disabled", StatusStyle::grey}},
      {{true, false, true, "120.1", "121.0"}, {"Not Installed", StatusStyle::normal}},
      {{true, true, true, "120.1", "121.0"}, {"Update: v121.0", StatusStyle::accent}},
      {{true, true, false, "120.1", "121.0"}, {"v120.1", StatusStyle::normal}},
      {{true, true, false, "", ""}, {"Installed", StatusStyle::normal}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(webAppsStatus(c.state), c.status) << c.status.text.toStdString();
  core::l10n::S::instance().preheat(QStringLiteral("de"));
  EXPECT_EQ(webAppsStatus(cases.back().state).text, QStringLiteral("Installiert"));
  EXPECT_EQ(webAppsStatus(cases[3].state).text, QStringLiteral("Update: v121.0"));
  core::l10n::S::instance().preheat(QStringLiteral("en"));
}

class SettingsControllerTest : public ::testing::Test {
 protected:
  SettingsControllerTest() {
    EXPECT_TRUE(storage.init(std::make_shared<core::Preferences>(folder / "ui_preferences.json")));
    core::l10n::S::instance().preheat(QString("en"));
    Presenters::shared().setHost(&window);
    links.storageFolder = [this]() -> core::Result<QString> { return storageFolder; };
    links.openFolder = [this](const QString& path) -> core::Result<void> {
      opened.push_back(path);
      if (!openWorks) return core::fail(core::ErrorKind::NotSupported, "no file browser");
      return {};
    };
    links.rendererConnected = [this] { return connected; };
  }
  ~SettingsControllerTest() override {
    for (QObject* route : Presenters::shared().dialogs())
      qobject_cast<DialogRoute*>(route)->close();
    while (Presenters::shared().messages()->showing()) Presenters::shared().messages()->dismiss();
    Presenters::shared().setHost(nullptr);
  }

  DialogRoute* topDialog() const {
    const auto dialogs = Presenters::shared().dialogs();
    return dialogs.isEmpty() ? nullptr : qobject_cast<DialogRoute*>(dialogs.back());
  }

  test_support::TempFolder folder;
  services::native::testing::FakeNativeCoreApi api;
  services::StorageService storage{api};
  QObject window;
  SettingsLinks links;
  QString storageFolder;
  std::vector<QString> opened;
  bool openWorks = true;
  bool connected = false;
};

TEST_F(SettingsControllerTest, switches_show_their_defaults_and_store_under_their_keys) {
  SettingsController controller(storage, links);
  int changes = 0;
  QObject::connect(&controller, &SettingsController::changed, [&] { ++changes; });
  EXPECT_TRUE(controller.use6dof());
  EXPECT_FALSE(controller.usePassthroughMode());
  EXPECT_FALSE(controller.useRemoteDevice());
  EXPECT_FALSE(controller.useOpenXrDevice());

  controller.setUse6dof(false);
  controller.enablePassthroughMode(true);
  controller.setUseRemoteDevice(true);
  controller.setUseOpenXrDevice(true);
  EXPECT_EQ(changes, 4) << "each switch redraws at once";
  const auto& store = storage.preferences();
  EXPECT_EQ(store.get_bool("use6dof"), false);
  EXPECT_EQ(store.get_bool("usePassthroughMode"), true);
  EXPECT_EQ(store.get_bool("shouldUseRemoteDevice"), true);
  EXPECT_EQ(store.get_bool("shouldUseOpenXrDevice"), true);
}

TEST_F(SettingsControllerTest, the_tiles_follow_the_user_the_renderer_and_the_web_apps_flag) {
  std::optional<AccountUser> user;
  QObject userSource;
  links.account.currentUser = [&] { return user; };
  links.webApps = [] { return WebAppsState{true, true, false, "120.1", ""}; };
  SettingsController controller(storage, links);
  EXPECT_FALSE(controller.signedIn());
  EXPECT_FALSE(controller.rendererConnected());
  EXPECT_EQ(controller.languageLabel(), "System");
  EXPECT_EQ(controller.webAppsStatusText(), "v120.1");

  user = AccountUser{std::nullopt, QString("eve@example.org")};
  connected = true;
  EXPECT_TRUE(controller.signedIn());
  EXPECT_EQ(controller.avatarLetter(), "E");
  EXPECT_EQ(controller.profileTitle(), "eve@example.org");
  EXPECT_EQ(controller.profileSubtitle(), "");
  EXPECT_TRUE(controller.rendererConnected());

  int changes = 0;
  QObject::connect(&controller, &SettingsController::changed, [&] { ++changes; });
  storage.setWebAppsEnabled(false);
  EXPECT_EQ(changes, 1) << "the flag's signal rebuilds the list";
  EXPECT_EQ(controller.webAppsStatusText(), "Disabled");
  EXPECT_EQ(controller.webAppsStatusStyle(), "grey");
  storage.setAppLocale(QString("de"));
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(controller.languageLabel(), "Deutsch");
}

TEST_F(SettingsControllerTest, check_update_in_a_build_without_a_feed_says_so) {
  auto& updates = core::Locator::instance().add(
      std::make_unique<services::update::InAppUpdateService>(
          std::make_shared<services::update::FeedUpdater>(services::update::FeedUpdaterSettings{}),
          QString()),
      QStringLiteral("InAppUpdateService"));
  updates.init();
  links.account = defaultSettingsLinks().account;
  SettingsController controller(storage, links);
  controller.checkForUpdates();
  EXPECT_EQ(Presenters::shared().messages()->currentText(),
            "This build has no update feed: updates come with a new build.");
  core::Locator::instance().clear();
}

TEST_F(SettingsControllerTest, sign_out_runs_only_on_yes_and_then_closes_the_page) {
  int signOuts = 0;
  links.account.currentUser = [] {
    return AccountUser{QString("Finn"), QString("finn@example.org")};
  };
  links.account.signOut = [&]() -> QCoro::Task<void> {
    ++signOuts;
    co_return;
  };
  SettingsController controller(storage, links);
  int closes = 0;
  QObject::connect(&controller, &SettingsController::closeRequested, [&] { ++closes; });

  controller.confirmSignOut();
  DialogRoute* dialog = topDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->title(), "Sign Out");
  EXPECT_EQ(dialog->message(), "Are you sure you want to sign out of finn@example.org?");
  EXPECT_EQ(dialog->actionLabels(), QStringList({"Cancel", "Sign Out"}));
  dialog->trigger(0);
  EXPECT_EQ(signOuts, 0);
  EXPECT_EQ(closes, 0);

  controller.confirmSignOut();
  topDialog()->trigger(1);
  EXPECT_TRUE(test_support::eventually([&] {
    QCoreApplication::processEvents();
    return closes == 1;
  }));
  EXPECT_EQ(signOuts, 1);
  EXPECT_TRUE(Presenters::shared().dialogs().isEmpty());
}

TEST_F(SettingsControllerTest, a_page_closed_while_signing_out_is_left_alone) {
  bool finished = false;
  links.account.currentUser = [] { return AccountUser{std::nullopt, QString("gil@example.org")}; };
  links.account.signOut = [&finished]() -> QCoro::Task<void> {
    co_await QCoro::sleepFor(std::chrono::milliseconds(10));
    finished = true;
  };
  auto controller = std::make_unique<SettingsController>(storage, links);
  controller->confirmSignOut();
  topDialog()->trigger(1);
  controller.reset();
  EXPECT_TRUE(test_support::eventually([&] {
    QCoreApplication::processEvents();
    return finished;
  }));
}

TEST_F(SettingsControllerTest, the_reset_dialog_resets_or_shows_the_storage_folder) {
  storageFolder = QString::fromStdString((folder.path() / "storage").string());
  ASSERT_TRUE(QDir().mkpath(storageFolder));
  for (const char* name : {"app_settings.json", "xreal_calibration.json", "notes.txt"}) {
    QFile file(storageFolder + "/" + name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  SettingsController controller(storage, links);
  controller.confirmReset();
  DialogRoute* dialog = topDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->title(), "Reset RiRidid Settings");
  EXPECT_EQ(dialog->message(), "Are you sure you want to reset RiRidid settings?");
  EXPECT_EQ(dialog->actionLabels(), QStringList({"Cancel", "Reset", "Manage"}));
  dialog->trigger(1);
  EXPECT_FALSE(QFile::exists(storageFolder + "/app_settings.json"));
  EXPECT_TRUE(QFile::exists(storageFolder + "/xreal_calibration.json"));
  EXPECT_TRUE(QFile::exists(storageFolder + "/notes.txt"));

  controller.confirmReset();
  topDialog()->trigger(2);
  EXPECT_EQ(opened, std::vector<QString>{storageFolder});
  EXPECT_FALSE(Presenters::shared().messages()->showing());

  openWorks = false;
  controller.openRiRididStorageDirectory();
  ASSERT_TRUE(Presenters::shared().messages()->showing());
  EXPECT_EQ(Presenters::shared().messages()->currentText(),
            "Error opening RiRidid storage directory: no file browser");
}

TEST(CameraPermission, granted_here_and_refused_with_a_message) {
  const auto answer = [](QString status) {
    return [status]() -> QCoro::Task<QString> { co_return status; };
  };
  std::vector<QString> shown;
  const auto present = [&](const QString& text) { shown.push_back(text); };
  core::l10n::S::instance().preheat(QString("en"));

  const auto run = [](QCoro::Task<bool> task) {
    std::optional<bool> result;
    [&]() -> QCoro::Task<void> { result = co_await std::move(task); }();
    test_support::eventually([&] {
      QCoreApplication::processEvents();
      return result.has_value();
    });
    return result;
  };
  EXPECT_EQ(run(requestCameraPermissionForPassthroughMode()), true);
  EXPECT_EQ(run(requestCameraPermissionForPassthroughMode(
                {answer("denied"), answer("granted"), present})),
            true);
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(
      run(requestCameraPermissionForPassthroughMode({answer("denied"), answer("denied"), present})),
      false);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_TRUE(shown[0].startsWith("Camera permission is required for passthrough mode."));
  const auto throwing = []() -> QCoro::Task<QString> {
    throw std::runtime_error("no camera service");
    co_return QString();
  };
  EXPECT_EQ(run(requestCameraPermissionForPassthroughMode({throwing, throwing, present})), false);
  EXPECT_EQ(shown.size(), 1u) << "a failure on the way is logged, not shown";
}

}  // namespace
}  // namespace app::features::settings
