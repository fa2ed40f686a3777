#include "app/services/analytics/product_analytics_client.h"

#include <QLocale>
#include <QPointer>
#include <QRegularExpression>
#include <QSysInfo>
#include <QUrl>

#include "app/core/logging/app_service.h"
#include "app/services/online_http.h"

namespace app::services::analytics {
namespace {

// Events kept while the collector cannot be reached; older ones go first.
constexpr std::size_t kMaxQueued = 500;

}  // namespace

std::optional<QString> product_analytics_host(const QString& appKey) {
  static const QRegularExpression form(QStringLiteral(R"(^[A-Za-z]-([A-Z]{2})-\d{10}$)"));
  const auto match = form.match(appKey);
  if (!match.hasMatch()) return std::nullopt;
  const QString region = match.captured(1);
  if (region == QLatin1String("US")) return QStringLiteral("https://us.aptabase.com");
  if (region == QLatin1String("EU")) return QStringLiteral("https://eu.aptabase.com");
  return std::nullopt;
}

ProductAnalyticsClient::ProductAnalyticsClient(ProductAnalyticsSettings settings, QObject* parent)
    : QObject(parent),
      settings_(std::move(settings)),
      session_id_(QString::number(QDateTime::currentSecsSinceEpoch())),
      network_(std::make_unique<QNetworkAccessManager>()) {
  connect(&timer_, &QTimer::timeout, this, &ProductAnalyticsClient::flush);
}

void ProductAnalyticsClient::start() {
  host_ = product_analytics_host(settings_.appKey);
  if (host_ && !settings_.hostOverride.isEmpty()) host_ = settings_.hostOverride;
  if (!host_) return;
  timer_.start(settings_.period);
}

void ProductAnalyticsClient::trackEvent(const QString& name, const EventParams& params) {
  if (!enabled()) return;
  nlohmann::ordered_json props = nlohmann::ordered_json::object();
  for (const auto& [key, value] : params) props[key.toStdString()] = value.toStdString();
  nlohmann::ordered_json event = nlohmann::ordered_json::object();
  event["timestamp"] = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString();
  event["sessionId"] = session_id_.toStdString();
  event["eventName"] = name.toStdString();
  event["systemProps"] = {{"osName", "Linux"},
                          {"osVersion", QSysInfo::productVersion().toStdString()},
                          {"locale", QLocale::system().bcp47Name().toStdString()},
                          {"appVersion", core::logging::built_package_info().version.toStdString()},
                          {"isDebug", false},
                          {"sdkVersion", "orvelxr-qt@1"}};
  event["props"] = std::move(props);
  queue_.push_back(std::move(event));
  while (queue_.size() > kMaxQueued) queue_.pop_front();
}

void ProductAnalyticsClient::flush() {
  if (!enabled() || uploading_ || queue_.empty()) return;
  nlohmann::ordered_json batch = nlohmann::ordered_json::array();
  const auto count = std::min<std::size_t>(queue_.size(), std::max(1, settings_.maxBatch));
  for (std::size_t i = 0; i < count; ++i) batch.push_back(queue_[i]);
  online::HttpRequest request;
  request.url = QUrl(*host_ + QStringLiteral("/api/v0/events"));
  request.method = "POST";
  request.body = QByteArray::fromStdString(batch.dump());
  request.headers = {{"Content-Type", "application/json"}, {"App-Key", settings_.appKey.toUtf8()}};
  request.max_bytes = 64 * 1024;
  uploading_ = true;
  auto upload = [](ProductAnalyticsClient* self, online::HttpRequest request,
                   std::size_t count) -> QCoro::Task<void> {
    QPointer<ProductAnalyticsClient> alive(self);
    auto answer = co_await online::send(*self->network_, std::move(request));
    if (!alive) co_return;
    self->uploading_ = false;
    // Delivered, or refused for good (a client error): either way the batch is done.
    const bool done = answer && answer->status < 500;
    if (done) {
      for (std::size_t i = 0; i < count && !self->queue_.empty(); ++i) self->queue_.pop_front();
    }
  };
  (void)upload(this, std::move(request), count);
}

}  // namespace app::services::analytics
