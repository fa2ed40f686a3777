#include "orvelxr/common_services.h"

#include "app/core/locator.h"
#include "app/core/logging/app_service.h"
#include "app/core/logging/common_storage_service.h"
#include "app/core/logging/logger_service.h"
#include "app/services/analytics/user_feedback_service.h"
#include "app/services/auth/auth_service.h"
#include "app/services/auth/common_firebase_service.h"
#include "app/services/update/feed_updater.h"
#include "app/services/update/in_app_update_service.h"
#include "app/services/update/update_settings.h"

#include <QCoro/QCoroTask>

namespace app::core::logging {

platform::Result<void> initCommonServices(const std::optional<QString>& log_folder) {
  initLogger(log_folder);
  auto storage = CommonStorageService::init();
  if (!storage) return tl::unexpected(storage.error());
  auto& locator = Locator::instance();
  namespace svc = app::services;
  locator
      .add(std::make_unique<svc::analytics::UserFeedbackService>((*storage)->preferences()),
           QStringLiteral("UserFeedbackService"))
      .init();
  locator
      .add(std::make_unique<svc::update::InAppUpdateService>(
               std::make_shared<svc::update::FeedUpdater>(svc::update::built_updater_settings()),
               svc::update::built_update_service()),
           QStringLiteral("InAppUpdateService"))
      .init();
  auto& app =
      locator.add(std::make_unique<AppService>(built_package_info()), QStringLiteral("AppService"));
  if (auto ready = app.init(); !ready) return ready;
  auto common = svc::auth::CommonFirebaseService::init();
  if (!common)
    return platform::fail(platform::ErrorKind::Failed, common.error().text.toStdString());
  // The identity client answers its current user at once, so this start has completed when the
  // call returns.
  (void)svc::auth::AuthService::register_service().init(**common);
  return {};
}

}  // namespace app::core::logging
