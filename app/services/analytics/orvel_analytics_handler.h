#pragma once
// The two usage-event collectors behind one handler: the measurement-protocol session, which
// needs the installation's user id from the preferences, and the product-analytics client.

#include <QString>

#include <memory>
#include <optional>

#include "app/core/preferences.h"
#include "app/services/analytics/ambilytics_session.h"
#include "app/services/analytics/product_analytics_client.h"
#include "app/services/auth/firebase_interface.h"

namespace app::services::analytics {

/// The product-analytics operations.
class OrvelAnalyticsInterface {
 public:
  virtual ~OrvelAnalyticsInterface() = default;
  virtual void initAptabase() = 0;
  virtual void sendEventWithAptabase(const QString& name, const EventParams& params) = 0;
};

class OrvelAnalyticsHandler : public OrvelAnalyticsInterface {
 public:
  /// `preferences` gives the store of the user id (the common storage's, at first use).
  OrvelAnalyticsHandler(AnalyticsSettings settings, std::function<core::Preferences*()> preferences,
                        Clock now = {});

  void init(const auth::ProjectOptionsMap& options);
  void initAnalytics(const auth::ProjectOptionsMap& options);
  void sendEvent(const QString& name, const EventParams& params);
  void sendAppLaunchEvent();

  void initAptabase() override;
  void sendEventWithAptabase(const QString& name, const EventParams& params) override;

  bool initialised() const { return session_ != nullptr; }
  const AmbilyticsSession* session() const { return session_.get(); }
  ProductAnalyticsClient& product() { return product_; }

 private:
  AnalyticsSettings settings_;
  std::function<core::Preferences*()> preferences_;
  Clock now_;
  std::unique_ptr<AmbilyticsSession> session_;
  ProductAnalyticsClient product_;
};

}  // namespace app::services::analytics
