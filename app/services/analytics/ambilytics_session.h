#pragma once
// One run's session of the web analytics measurement protocol: every event is one POST of
// {"client_id", "user_id", "events"} that nobody waits for.

#include <QDateTime>
#include <QNetworkAccessManager>
#include <QString>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/services/analytics/analytics_settings.h"

namespace app::services::analytics {

/// Event parameters in the caller's order.
using EventParams = std::vector<std::pair<QString, QString>>;
using Clock = std::function<QDateTime()>;

/// Whether the measurement protocol keeps `name` for itself (such events are dropped).
bool is_reserved_event(const QString& name);

class AmbilyticsSession {
 public:
  AmbilyticsSession(
      MeasurementSettings settings, QString userId,
      Clock now = [] { return QDateTime::currentDateTimeUtc(); });
  ~AmbilyticsSession();

  /// The request's body for `name` sent now.
  nlohmann::ordered_json body(const QString& name, const EventParams& params) const;
  /// Sends the event without waiting; a reserved name sends nothing.
  void sendEvent(const QString& name, const EventParams& params);

  const QString& userId() const { return user_id_; }
  const QString& sessionId() const { return session_id_; }

 private:
  MeasurementSettings settings_;
  QString user_id_;
  Clock now_;
  QDateTime session_start_;
  QString session_id_;
  std::unique_ptr<QNetworkAccessManager> network_;
};

}  // namespace app::services::analytics
