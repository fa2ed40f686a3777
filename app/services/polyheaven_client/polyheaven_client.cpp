#include "app/services/polyheaven_client/polyheaven_client.h"

#include <QStringList>
#include <QUrl>

#include "app/services/online_http.h"
#include "shared/common_kox/outside_json.h"

namespace app::services::polyheaven_client {
namespace {

// The API's answers: the whole HDRI list is a few megabytes.
constexpr std::int64_t kMaxAnswerBytes = std::int64_t{64} << 20;

// An id from the API or the user is one path segment, never a way to another path.
QString segment(const std::string& id) {
  return QString::fromLatin1(QUrl::toPercentEncoding(QString::fromStdString(id)));
}

}  // namespace

PolyHavenClient::PolyHavenClient(QString baseUrl, QNetworkAccessManager& network)
    : baseUrl_(std::move(baseUrl)), network_(network) {}

QCoro::Task<PolyHavenResult<Json>> PolyHavenClient::get(
    QString path, std::vector<std::pair<QString, QString>> query) {
  QUrl url(baseUrl_ + path);
  if (!query.empty()) {
    // Every value percent-encoded, so that "+", "&" and "#" in a search stay text.
    QStringList items;
    for (const auto& [key, value] : query) {
      items << key + QLatin1Char('=') + QString::fromLatin1(QUrl::toPercentEncoding(value));
    }
    url.setQuery(items.join(QLatin1Char('&')), QUrl::StrictMode);
  } else {
    url.setQuery(QString());
  }
  online::HttpRequest request;
  request.url = url;
  request.headers = {{"Accept", "application/json"}};
  request.max_bytes = kMaxAnswerBytes;
  auto sent = online::send(network_, request);
  auto answer = co_await sent;
  if (!answer) {
    PolyHavenApiException failure{0, answer.error().text, url.toString()};
    failure.unreachable = answer.error().kind == online::HttpError::Kind::Network ||
                          answer.error().kind == online::HttpError::Kind::Timeout;
    co_return tl::unexpected(failure);
  }
  if (answer->status < 200 || answer->status > 299) {
    const QString message = answer->body.isEmpty() ? QStringLiteral("HTTP %1").arg(answer->status)
                                                   : QString::fromUtf8(answer->body);
    co_return tl::unexpected(PolyHavenApiException{answer->status, message, url.toString()});
  }
  if (answer->body.isEmpty()) co_return Json();
  Json json = common_kox::parse_outside_json<Json>(
      std::string_view(answer->body.constData(), static_cast<std::size_t>(answer->body.size())),
      kMaxAnswerBytes);
  if (json.is_discarded()) {
    co_return tl::unexpected(
        PolyHavenApiException{0, QStringLiteral("The answer is not JSON"), url.toString()});
  }
  co_return json;
}

QCoro::Task<PolyHavenResult<std::vector<std::pair<std::string, Asset>>>> PolyHavenClient::getAssets(
    std::optional<AssetType> type) {
  std::vector<std::pair<QString, QString>> query;
  if (type && *type != AssetType::all) query.emplace_back(QStringLiteral("t"), queryValue(*type));
  auto request = get(QStringLiteral("/assets"), query);
  auto json = co_await request;
  if (!json) co_return tl::unexpected(json.error());
  std::vector<std::pair<std::string, Asset>> out;
  if (!json->is_object()) co_return out;
  for (const auto& [id, value] : json->items()) {
    auto asset = Asset::fromJson(value, id);
    if (!asset) co_return tl::unexpected(asset.error());
    out.emplace_back(id, std::move(*asset));
  }
  co_return out;
}

QCoro::Task<PolyHavenResult<Asset>> PolyHavenClient::getAssetInfo(std::string id) {
  auto request = get(QStringLiteral("/info/") + segment(id), {});
  auto json = co_await request;
  if (!json) co_return tl::unexpected(json.error());
  if (!json->is_object()) {
    co_return tl::unexpected(PolyHavenApiException{
        500,
        QStringLiteral("Unexpected payload format for asset info: ") + QString::fromStdString(id),
        std::nullopt});
  }
  co_return Asset::fromJson(*json, id);
}

QCoro::Task<PolyHavenResult<Json>> PolyHavenClient::getAssetFiles(std::string id) {
  auto request = get(QStringLiteral("/files/") + segment(id), {});
  auto json = co_await request;
  if (!json) co_return tl::unexpected(json.error());
  if (!json->is_object()) co_return Json::object();
  co_return std::move(*json);
}

QCoro::Task<PolyHavenResult<SearchResults>> PolyHavenClient::search(QString query,
                                                                    std::optional<AssetType> type) {
  std::vector<std::pair<QString, QString>> items{{QStringLiteral("q"), query}};
  if (type && *type != AssetType::all) items.emplace_back(QStringLiteral("t"), queryValue(*type));
  items.emplace_back(QStringLiteral("limit"), QStringLiteral("50"));
  auto request = get(QStringLiteral("/search"), items);
  auto json = co_await request;
  if (!json) co_return tl::unexpected(json.error());
  co_return SearchResults::fromJson(*json);
}

}  // namespace app::services::polyheaven_client
