#include "app/services/analytics/analytics_service.h"

#include "app/core/locator.h"
#include "app/services/auth/common_firebase_service.h"
#include "app/services/storage_service.h"

namespace app::services::analytics {
namespace {

QString text(const std::string& value) { return QString::fromStdString(value); }

}  // namespace

QString feature_name(AppFeatures feature) {
  switch (feature) {
    case AppFeatures::riRididBasic:
      return QStringLiteral("riRididBasic");
    case AppFeatures::riRididAdvanced:
      return QStringLiteral("riRididAdvanced");
    case AppFeatures::glassesOsd:
      return QStringLiteral("glassesOsd");
    case AppFeatures::steamVR:
      return QStringLiteral("steamVR");
    case AppFeatures::opentrack:
      return QStringLiteral("opentrack");
    case AppFeatures::webXrServer:
      return QStringLiteral("webXrServer");
    case AppFeatures::mouseControl:
      return QStringLiteral("mouseControl");
    case AppFeatures::webXRBrowser:
      return QStringLiteral("webXRBrowser");
    case AppFeatures::vrVideo:
      return QStringLiteral("vrVideo");
  }
  return {};
}

std::optional<AppFeatures> feature_named(const QString& name) {
  for (const auto feature :
       {AppFeatures::riRididBasic, AppFeatures::riRididAdvanced, AppFeatures::glassesOsd,
        AppFeatures::steamVR, AppFeatures::opentrack, AppFeatures::webXrServer,
        AppFeatures::mouseControl, AppFeatures::webXRBrowser, AppFeatures::vrVideo}) {
    if (feature_name(feature) == name) return feature;
  }
  return std::nullopt;
}

QString feature_text(AppFeatures feature) {
  return QStringLiteral("AppFeatures.") + feature_name(feature);
}

AnalyticsService::AnalyticsService(QObject* parent) : QObject(parent) {
  if (auto* common = core::Locator::instance().find<auth::CommonFirebaseService>()) {
    handler_ = &common->analyticsInterface();
  }
}

AnalyticsService::AnalyticsService(OrvelAnalyticsHandler& handler, StorageService* storage,
                                   QObject* parent)
    : QObject(parent), handler_(&handler), storage_(storage) {}

StorageService* AnalyticsService::storage() {
  if (storage_ == nullptr) storage_ = core::Locator::instance().find<StorageService>();
  return storage_;
}

void AnalyticsService::sendEvent(const QString& name, const EventParams& params, bool aptabase,
                                 bool measurement) {
  if (handler_ == nullptr) return;
  if (measurement) handler_->sendEvent(name, params);
  if (aptabase) handler_->sendEventWithAptabase(name, params);
}

void AnalyticsService::logAppFeature(AppFeatures feature, const ArDevice& device) {
  if (handler_ == nullptr) return;
  handler_->sendEvent(QStringLiteral("features"),
                      {{QStringLiteral("feature"), feature_name(feature)},
                       {QStringLiteral("brand"), text(device.brand)}});
}

void AnalyticsService::logArDevice(const ArDevice& device) {
  if (handler_ == nullptr) return;
  const QString brand = text(device.brand);
  const QString run_key = QStringLiteral("brand_") + brand;
  if (!logged_this_run_.contains(run_key)) {
    logged_this_run_[run_key] = true;
    sendEvent(QStringLiteral("ar_devices"),
              {{QStringLiteral("name"), text(device.name)}, {QStringLiteral("brand"), brand}}, true,
              true);
  }
  auto* store = storage();
  if (store == nullptr) return;
  // Each mark is written before its event is handed over, so a lost event is not repeated.
  if (!store->isLogged(run_key)) {
    store->setLogged(run_key);
    handler_->sendEvent(QStringLiteral("ar_brands"), {{QStringLiteral("brand"), brand}});
  }
  const QString product_key = QStringLiteral("aptabase_") + run_key;
  if (!store->isLogged(product_key)) {
    store->setLogged(product_key);
    handler_->sendEventWithAptabase(QStringLiteral("ar_brands"),
                                    {{QStringLiteral("brand"), brand}});
  }
}

}  // namespace app::services::analytics
