#pragma once
// Brings up the identity project once at start and holds the two low-level handlers: the
// identity client and the usage-analytics handler.

#include <memory>

#include "app/services/analytics/orvel_analytics_handler.h"
#include "app/services/auth/auth_settings.h"
#include "app/services/auth/firebase_interface.h"

namespace app::services::auth {

/// New handlers for the build's settings.
struct OrvelFirebase {
  static std::unique_ptr<FirebaseInterface> firebaseHandler();
  static std::unique_ptr<analytics::OrvelAnalyticsHandler> analyticsHandler();
};

class CommonFirebaseService {
 public:
  CommonFirebaseService(std::unique_ptr<FirebaseInterface> firebase,
                        std::unique_ptr<analytics::OrvelAnalyticsHandler> analytics)
      : firebase_(std::move(firebase)), analytics_(std::move(analytics)) {}

  /// Sets up the identity client and the analytics handler with the build's options and
  /// registers the service in the locator.
  static AuthResult<CommonFirebaseService*> init();
  /// The same with handlers and options of the caller's; registers nothing.
  AuthResult<void> setup(const ProjectOptionsMap& options);

  FirebaseInterface& firebaseInterface() const { return *firebase_; }
  analytics::OrvelAnalyticsHandler& analyticsInterface() const { return *analytics_; }

 private:
  std::unique_ptr<FirebaseInterface> firebase_;
  std::unique_ptr<analytics::OrvelAnalyticsHandler> analytics_;
};

}  // namespace app::services::auth
