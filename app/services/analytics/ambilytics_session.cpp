#include "app/services/analytics/ambilytics_session.h"

#include <QLocale>
#include <QUrl>

#include <array>
#include <string_view>

#include "app/services/online_http.h"

namespace app::services::analytics {
namespace {

constexpr std::array<std::string_view, 48> kReserved{
    "ad_activeview",
    "ad_click",
    "ad_exposure",
    "ad_impression",
    "ad_query",
    "ad_reward",
    "adunit_exposure",
    "app_background",
    "app_clear_data",
    "app_exception",
    "app_remove",
    "app_store_refund",
    "app_store_subscription_cancel",
    "app_store_subscription_convert",
    "app_store_subscription_renew",
    "app_uninstall",
    "app_update",
    "app_upgrade",
    "click",
    "dynamic_link_app_open",
    "dynamic_link_app_update",
    "dynamic_link_first_open",
    "error",
    "file_download",
    "firebase_campaign",
    "firebase_in_app_message_action",
    "firebase_in_app_message_dismiss",
    "firebase_in_app_message_impression",
    "first_open",
    "first_visit",
    "form_start",
    "form_submit",
    "in_app_purchase",
    "notification_dismiss",
    "notification_foreground",
    "notification_open",
    "notification_receive",
    "os_update",
    "page_view",
    "screen_view",
    "scroll",
    "session_start",
    "session_start_with_rollout",
    "user_engagement",
    "video_complete",
    "video_progress",
    "video_start",
    "view_search_results",
};

// The installation is told apart by "user_id"; this text is the same everywhere.
constexpr auto kClientId = "linux";

}  // namespace

bool is_reserved_event(const QString& name) {
  const std::string text = name.toStdString();
  for (const auto reserved : kReserved) {
    if (reserved == text) return true;
  }
  return false;
}

AmbilyticsSession::AmbilyticsSession(MeasurementSettings settings, QString userId, Clock now)
    : settings_(std::move(settings)),
      user_id_(std::move(userId)),
      now_(std::move(now)),
      session_start_(now_().toUTC()),
      session_id_(session_start_.toString(Qt::ISODateWithMs)),
      network_(std::make_unique<QNetworkAccessManager>()) {}

AmbilyticsSession::~AmbilyticsSession() = default;

nlohmann::ordered_json AmbilyticsSession::body(const QString& name,
                                               const EventParams& params) const {
  nlohmann::ordered_json values = nlohmann::ordered_json::object();
  values["engagement_time_msec"] = static_cast<std::int64_t>(session_start_.msecsTo(now_()));
  values["session_id"] = session_id_.toStdString();
  for (const auto& [key, value] : params) values[key.toStdString()] = value.toStdString();
  nlohmann::ordered_json event = nlohmann::ordered_json::object();
  event["name"] = name.toStdString();
  event["params"] = std::move(values);
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["client_id"] = kClientId;
  out["user_id"] = user_id_.toStdString();
  out["events"] = nlohmann::ordered_json::array({std::move(event)});
  return out;
}

void AmbilyticsSession::sendEvent(const QString& name, const EventParams& params) {
  if (is_reserved_event(name)) return;
  // The address carries the secret: it is built here and never logged.
  const QUrl url(settings_.baseUrl + QStringLiteral("mp/collect?measurement_id=") +
                 QString::fromUtf8(QUrl::toPercentEncoding(settings_.measurementId)) +
                 QStringLiteral("&api_secret=") +
                 QString::fromUtf8(QUrl::toPercentEncoding(settings_.apiSecret)));
  online::HttpRequest request;
  request.url = url;
  request.method = "POST";
  request.body = QByteArray::fromStdString(body(name, params).dump());
  request.headers = {{"Content-Type", "application/json"},
                     {"Accept-Language", QLocale::system().bcp47Name().toUtf8()}};
  online::fire_and_forget(*network_, std::move(request));
}

}  // namespace app::services::analytics
