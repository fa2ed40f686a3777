// The start-up as the program runs it, with the features' services: every service is registered
// in the fixed order and the window is shown titled only after them; a native library that fails
// ends it before anything is registered or shown.
#include <QEventLoop>
#include <QQuickWindow>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/core/locator.h"
#include "app/core/preferences.h"
#include "app/core/window_manager.h"
#include "app/services/native/testing/fake_native_core_api.h"
#include "app/services/tray_service.h"
#include "orvelxr/feature_services.h"
#include "orvelxr/startup.h"
#include "platform/fake/fake_global_hotkeys.h"
#include "shared/test_support/scoped_env.h"
#include "shared/test_support/scoped_facility.h"
#include "shared/test_support/temp_folder.h"

namespace app::core::startup {
namespace {

class FakeNativeCoreLib : public NativeCoreLib {
 public:
  std::optional<QString> failure;
  int init_calls = 0;
  services::native::testing::FakeNativeCoreApi fake;

  QCoro::Task<core::Result<void>> init() override {
    ++init_calls;
    if (failure) co_return core::fail(core::ErrorKind::Failed, *failure);
    co_return core::Result<void>{};
  }
  services::native::NativeCoreApi& api() override { return fake; }
};

class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // What earlier tests of this program registered goes: the order below is the start-up's.
    Locator::instance().clear();
    WindowManager::shared().attach(&window_);
  }
  void TearDown() override {
    // The services' own delayed first steps (the link server starts a second later) run before
    // the services go.
    QEventLoop settle;
    QTimer::singleShot(1500, &settle, &QEventLoop::quit);
    settle.exec();
    WindowManager::shared().attach(nullptr);
    Locator::instance().clear();
  }

  // An English system with `stored` as the stored language: the tray's menu label after start.
  QString tray_label_with_stored_language(const QString& stored) {
    const test_support::ScopedEnv language("LANGUAGE", "en");
    const test_support::ScopedEnv lang("LANG", "en_US.UTF-8");
    auto store = Preferences::shared_default();
    if (!store || !(*store)->set_text("appLocale", stored)) return "no store";
    const auto started = QCoro::waitFor(initialize(native_, features_));
    if (!started) return started.error().text;
    return Locator::instance().get<services::TrayService>().show_label();
  }

  test_support::TempFolder folder_;
  test_support::ScopedEnv config_{"XDG_CONFIG_HOME", (folder_ / "config").string()};
  test_support::ScopedEnv data_{"XDG_DATA_HOME", (folder_ / "data").string()};
  // The driver configuration folder is made below the documents folder at start.
  test_support::ScopedEnv home_{"HOME", (folder_ / "home").string()};
  std::shared_ptr<platform::FakeGlobalHotkeys> hotkeys_ =
      std::make_shared<platform::FakeGlobalHotkeys>();
  test_support::ScopedFacility<platform::GlobalHotkeys> hotkeys_slot_{platform::set_global_hotkeys,
                                                                      hotkeys_};
  QQuickWindow window_;
  FakeNativeCoreLib native_;
  const FeatureServices features_ = orvelxr::feature_services();
};

TEST_F(StartupTest, registers_every_service_in_order_then_shows_the_titled_window) {
  window_.setWindowState(Qt::WindowMinimized);
  const auto started = QCoro::waitFor(initialize(native_, features_));
  ASSERT_TRUE(started) << started.error().text.toStdString();

  // The common services come first, with the log; then the services in their fixed order. The
  // window (this test's), the log, the licences, the launch links and the texts are registered by
  // their first caller, each before the first service that relies on it, so that it ends after.
  const QStringList first_use{
      "WindowManager",  "LoggerService",      "OpenPreferences", "LicenseRegistry",
      "SdkFolderAdded", "WebViewEnvironment", "LaunchLinks",     "S"};
  const QStringList expected{"WindowManager",        "LoggerService",
                             "OpenPreferences",      "CommonStorageService",
                             "UserFeedbackService",  "InAppUpdateService",
                             "AppService",           "CommonFirebaseService",
                             "AuthService",          "FileService",
                             "LicenseRegistry",      "SdkFolderAdded",
                             "WebViewEnvironment",   "CefService",
                             "DeepLinkService",      "LaunchLinks",
                             "StorageService",       "S",
                             "AnalyticsService",     "TrayService",
                             "Vrto3dJsonManager",    "HotkeyService",
                             "PolyHavenService",     "RiRididService",
                             "NativeBridgeService",  "AppMoverManager",
                             "VirtualDisplayService"};
  const QStringList order = Locator::instance().order();
  EXPECT_EQ(order.join(", ").toStdString(), expected.join(", ").toStdString());
  QStringList registered = order;
  for (const auto& name : first_use) registered.removeAll(name);
  EXPECT_EQ(registered.mid(6), service_order());
  EXPECT_EQ(native_.init_calls, 1);
  EXPECT_EQ(native_.fake.calls_named("get_log_path"), 1);
  // Hot keys of an earlier run are cleared; the hot-key service then registers its own.
  EXPECT_GE(hotkeys_->unregister_calls(), 1);
  EXPECT_TRUE(window_.isVisible());
  EXPECT_EQ(window_.title(), QStringLiteral("OrvelXR"));
  EXPECT_FALSE(window_.windowStates() & Qt::WindowMinimized);
}

TEST_F(StartupTest, the_tray_menu_item_reads_in_the_stored_language) {
  EXPECT_EQ(tray_label_with_stored_language("de"), QStringLiteral("Anzeigen"));
}

TEST_F(StartupTest, without_a_stored_language_the_tray_menu_item_reads_in_english) {
  EXPECT_EQ(tray_label_with_stored_language(""), QStringLiteral("Show"));
}

TEST_F(StartupTest, a_native_library_that_fails_ends_the_start_before_anything_else) {
  native_.failure = QStringLiteral("the bridge content hash does not match");
  const auto started = QCoro::waitFor(initialize(native_, features_));
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error().kind, QStringLiteral("native_core"));
  EXPECT_EQ(started.error().text, QStringLiteral("the bridge content hash does not match"));
  // Only the window this test registered.
  EXPECT_EQ(Locator::instance().order(), QStringList({"WindowManager"}));
  EXPECT_EQ(hotkeys_->unregister_calls(), 0);
  EXPECT_FALSE(window_.isVisible());
}

}  // namespace
}  // namespace app::core::startup
