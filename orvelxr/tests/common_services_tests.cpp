#include "orvelxr/common_services.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "app/core/locator.h"
#include "app/core/logging/app_service.h"
#include "app/core/logging/common_storage_service.h"
#include "app/core/logging/logger_service.h"
#include "shared/test_support/scoped_env.h"
#include "shared/test_support/temp_folder.h"

namespace app::core::logging {
namespace {

// Fails the child process with `what` unless `ok`.
void check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "%s\n", what);
  std::_Exit(1);
}

// The start-up sets up the process's logger, locator and preferences once; it runs in a
// process of its own so that no other test sees them.
[[noreturn]] void start_up_and_check() {
  test_support::TempFolder temp;
  test_support::ScopedEnv config("XDG_CONFIG_HOME", temp.path().string());
  const QString logs = QString::fromStdString((temp / "logs").string());
  check(initCommonServices(logs).has_value(), "the start-up failed");

  check(Locator::instance().order() ==
            QStringList({"LoggerService", "OpenPreferences", "CommonStorageService",
                         "UserFeedbackService", "InAppUpdateService", "AppService",
                         "CommonFirebaseService", "AuthService"}),
        "the services are not registered in order");
  check(LoggerService::shared().logFilePath() == logs + "/orvelxr.log", "no log in the folder");
  auto& preferences = CommonStorageService::to().preferences();
  check(preferences.file() == temp / "orvel_xr" / "ui_preferences.json", "another store");
  check(preferences.set_bool("tooltip.connect_ar_space_button", false).has_value(), "no write");
  check(preferences.get_bool("tooltip.connect_ar_space_button") == false, "no read");

  const auto& app = Locator::instance().get<AppService>();
  check(!app.appVersion().isEmpty(), "no version");
  check(app.appVersion() == built_package_info().version, "another version");
  check(app.packageName() == "orvelxr", "another package name");
  Locator::instance().clear();
  std::_Exit(0);
}

TEST(CommonServices, start_up_opens_the_log_and_preferences_then_reads_the_version) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(start_up_and_check(), testing::ExitedWithCode(0), "");
}

TEST(AppService, a_build_without_package_information_fails_its_start) {
  struct Case {
    PackageInfo info;
    bool ok;
  };
  const Case cases[] = {
      {{"1.2.3", "orvelxr"}, true}, {{"", "orvelxr"}, false}, {{"1.2.3", ""}, false}};
  for (const auto& c : cases) {
    AppService app(c.info);
    const auto started = app.init();
    EXPECT_EQ(started.has_value(), c.ok) << c.info.version.toStdString();
    EXPECT_EQ(app.appVersion(), c.ok ? c.info.version : QString());
  }
}

}  // namespace
}  // namespace app::core::logging
