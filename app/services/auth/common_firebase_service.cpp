#include "app/services/auth/common_firebase_service.h"

#include "app/core/locator.h"
#include "app/core/logging/common_storage_service.h"
#include "app/services/analytics/analytics_settings.h"
#include "app/services/auth/firebase_handler.h"
#include "app/services/auth/log.h"

namespace app::services::auth {

std::unique_ptr<FirebaseInterface> OrvelFirebase::firebaseHandler() {
  return std::make_unique<FirebaseHandler>(built_auth_settings().identity);
}

std::unique_ptr<analytics::OrvelAnalyticsHandler> OrvelFirebase::analyticsHandler() {
  return std::make_unique<analytics::OrvelAnalyticsHandler>(
      analytics::built_analytics_settings(), []() -> core::Preferences* {
        auto* storage = core::Locator::instance().find<core::logging::CommonStorageService>();
        return storage ? &storage->preferences() : nullptr;
      });
}

AuthResult<void> CommonFirebaseService::setup(const ProjectOptionsMap& options) {
  if (auto ready = firebase_->initialize(options); !ready) return ready;
  // A build without sign-in has nothing to initialise.
  if (sign_in_available({.options = options})) {
    log()->debug(QStringLiteral("Initialized Firebase SDK"));
  }
  analytics_->init(options);
  return {};
}

AuthResult<CommonFirebaseService*> CommonFirebaseService::init() {
  auto service = std::make_unique<CommonFirebaseService>(OrvelFirebase::firebaseHandler(),
                                                         OrvelFirebase::analyticsHandler());
  if (auto ready = service->setup(built_auth_settings().options); !ready) {
    return tl::unexpected(ready.error());
  }
  return &core::Locator::instance().add(std::move(service),
                                        QStringLiteral("CommonFirebaseService"));
}

}  // namespace app::services::auth
