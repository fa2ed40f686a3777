#pragma once
// What screens and services report: which feature was started with which glasses brand, and
// which glasses were connected (once per brand and run, and once per brand and installation).

#include <QObject>
#include <QString>

#include <map>
#include <optional>

#include "app/services/analytics/orvel_analytics_handler.h"
#include "native_core/api/models/ar_device.h"

namespace app::services {
class StorageService;
}

namespace app::services::analytics {

using ArDevice = native_core::api::models::ArDevice;

enum class AppFeatures {
  riRididBasic,
  riRididAdvanced,
  glassesOsd,
  steamVR,
  opentrack,
  webXrServer,
  mouseControl,
  webXRBrowser,
  vrVideo,
};

/// The member's name, sent as the "feature" parameter.
QString feature_name(AppFeatures feature);
/// "AppFeatures." + the member's name.
QString feature_text(AppFeatures feature);
/// The member of that name, or none.
std::optional<AppFeatures> feature_named(const QString& name);

class AnalyticsService : public QObject {
  Q_OBJECT
 public:
  /// Takes the handler from the registered common service.
  explicit AnalyticsService(QObject* parent = nullptr);
  /// With a handler and storage of the caller's (tests).
  AnalyticsService(OrvelAnalyticsHandler& handler, StorageService* storage,
                   QObject* parent = nullptr);

  void logAppFeature(AppFeatures feature, const ArDevice& device);
  void logArDevice(const ArDevice& device);
  void sendEvent(const QString& name, const EventParams& params, bool aptabase, bool measurement);

 private:
  StorageService* storage();

  OrvelAnalyticsHandler* handler_ = nullptr;
  StorageService* storage_ = nullptr;
  std::map<QString, bool> logged_this_run_;
};

}  // namespace app::services::analytics
