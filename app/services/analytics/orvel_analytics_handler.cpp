#include "app/services/analytics/orvel_analytics_handler.h"

#include <QUuid>

#include "shared/common_kox/console.h"

namespace app::services::analytics {

OrvelAnalyticsHandler::OrvelAnalyticsHandler(AnalyticsSettings settings,
                                             std::function<core::Preferences*()> preferences,
                                             Clock now)
    : settings_(std::move(settings)),
      preferences_(std::move(preferences)),
      now_(now ? std::move(now) : Clock([] { return QDateTime::currentDateTimeUtc(); })),
      product_(settings_.product) {}

void OrvelAnalyticsHandler::init(const auth::ProjectOptionsMap& options) {
  initAptabase();
  initAnalytics(options);
}

void OrvelAnalyticsHandler::initAnalytics(const auth::ProjectOptionsMap&) {
  if (session_) return;
  // Without the stream's id and secret this collector is off for the build.
  if (settings_.measurement.measurementId.isEmpty() || settings_.measurement.apiSecret.isEmpty()) {
    return;
  }
  core::Preferences* store = preferences_ ? preferences_() : nullptr;
  if (store == nullptr) return;
  auto user_id = store->get_text(QStringLiteral("userId"));
  if (!user_id || user_id->isEmpty()) {
    user_id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (!store->set_text(QStringLiteral("userId"), *user_id)) return;
  }
  session_ = std::make_unique<AmbilyticsSession>(settings_.measurement, *user_id, now_);
  sendAppLaunchEvent();
}

void OrvelAnalyticsHandler::sendEvent(const QString& name, const EventParams& params) {
  if (!session_) return;
  session_->sendEvent(name, params);
}

void OrvelAnalyticsHandler::sendAppLaunchEvent() {
  sendEvent(QStringLiteral("app_launch"), {{QStringLiteral("platform"), QStringLiteral("linux")}});
}

void OrvelAnalyticsHandler::initAptabase() { product_.start(); }

void OrvelAnalyticsHandler::sendEventWithAptabase(const QString& name, const EventParams& params) {
  try {
    product_.trackEvent(name, params);
  } catch (const std::exception& error) {
    common_kox::print_line(std::string("Error sending event with Aptabase: ") + error.what());
  }
}

}  // namespace app::services::analytics
