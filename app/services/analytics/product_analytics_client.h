#pragma once
// The product-analytics client addressed by an app key: events are queued and uploaded in
// batches on a timer to the collector of the key's region. A key of another form leaves the
// client disabled, and it then ignores events.

#include <QDateTime>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QTimer>

#include <deque>
#include <memory>
#include <optional>

#include <nlohmann/json.hpp>

#include "app/services/analytics/ambilytics_session.h"
#include "app/services/analytics/analytics_settings.h"

namespace app::services::analytics {

/// The collector of a key "<letter>-<region>-<ten digits>"; none for another form or region.
std::optional<QString> product_analytics_host(const QString& appKey);

class ProductAnalyticsClient : public QObject {
  Q_OBJECT
 public:
  explicit ProductAnalyticsClient(ProductAnalyticsSettings settings, QObject* parent = nullptr);

  /// Starts the upload timer; without a usable key the client stays disabled.
  void start();
  bool enabled() const { return host_.has_value(); }
  /// Queues one event; ignored while disabled.
  void trackEvent(const QString& name, const EventParams& params);
  /// Uploads up to one batch now.
  void flush();
  std::size_t queued() const { return queue_.size(); }

 private:
  ProductAnalyticsSettings settings_;
  std::optional<QString> host_;
  QString session_id_;
  std::deque<nlohmann::ordered_json> queue_;
  QTimer timer_;
  std::unique_ptr<QNetworkAccessManager> network_;
  bool uploading_ = false;
};

}  // namespace app::services::analytics
