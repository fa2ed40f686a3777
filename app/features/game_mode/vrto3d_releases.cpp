#include "app/features/game_mode/vrto3d_releases.h"

#include "app/features/game_mode/log.h"
#include "app/services/localized_text.h"
#include "app/services/online_http.h"
#include "shared/common_kox/outside_json.h"

#ifndef ORVELXR_VRTO3D_RELEASES_URL
#define ORVELXR_VRTO3D_RELEASES_URL ""
#endif

namespace app::features::game_mode {
namespace {

// Five releases of a few assets each; far more than that is not a release list.
constexpr std::int64_t kMaxReleaseListBytes = 1 << 20;

QString text_member(const OrderedJson& object, const char* key) {
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? QString::fromStdString(it->get<std::string>())
                                               : QString();
}

std::optional<QByteArray> sha256_digest(const OrderedJson& asset) {
  const QString digest = text_member(asset, "digest");
  if (!digest.startsWith(QLatin1String("sha256:"))) return std::nullopt;
  const QByteArray hex = digest.mid(7).toLatin1();
  const QByteArray bytes = QByteArray::fromHex(hex);
  if (hex.size() != 64 || bytes.size() != 32) return std::nullopt;
  return bytes;
}

}  // namespace

Vrto3dReleaseData Vrto3dReleaseData::fromJson(const OrderedJson& release) {
  Vrto3dReleaseData data;
  data.releaseName = text_member(release, "name");
  data.updatedAt = text_member(release, "updated_at");
  const auto pre = release.find("prerelease");
  data.isPreRelease = pre != release.end() && pre->is_boolean() && pre->get<bool>();
  const auto assets = release.find("assets");
  if (assets == release.end() || !assets->is_array()) return data;
  for (const auto& asset : *assets) {
    if (!asset.is_object() || text_member(asset, "name") != QLatin1String(kDriverAssetName)) {
      continue;
    }
    data.driverDownloadUrl = text_member(asset, "browser_download_url");
    const auto size = asset.find("size");
    if (size != asset.end() && size->is_number_integer())
      data.driverSize = size->get<std::int64_t>();
    data.driverSha256 = sha256_digest(asset);
    break;
  }
  return data;
}

OrderedJson Vrto3dReleaseData::toJson() const {
  return {{"releaseName", releaseName.toStdString()},
          {"updatedAt", updatedAt.toStdString()},
          {"isPreRelease", isPreRelease},
          {"driverDownloadUrl",
           driverDownloadUrl ? OrderedJson(driverDownloadUrl->toStdString()) : OrderedJson()}};
}

Vrto3dReleases Vrto3dReleases::fromPayload(const std::vector<OrderedJson>& payload) {
  Vrto3dReleases out;
  for (const auto& release : payload) out.releases.push_back(Vrto3dReleaseData::fromJson(release));
  for (const auto& release : out.releases) {
    auto& slot = release.isPreRelease ? out.latestPreRelease : out.latestStableRelease;
    if (!slot) slot = release;
  }
  return out;
}

GameModeResult<std::optional<SemanticVersion>> Vrto3dReleases::latestStableVersion() const {
  if (!latestStableRelease) return std::optional<SemanticVersion>();
  const QString name = latestStableRelease->releaseName.toLower().remove(QLatin1Char('v'));
  auto version = SemanticVersion::parse(name);
  if (!version) {
    return fail(GameModeError::Kind::Format, QStringLiteral("Not a version: ") + name);
  }
  return version;
}

QUrl Vrto3dDriverManager::builtReleaseListUrl() {
  return QUrl(QStringLiteral(ORVELXR_VRTO3D_RELEASES_URL));
}

Vrto3dDriverManager::Vrto3dDriverManager(QNetworkAccessManager& network, ReleaseCache cache,
                                         QUrl releaseList)
    : network_(network), cache_(std::move(cache)), release_list_(std::move(releaseList)) {}

QCoro::Task<GameModeResult<std::vector<OrderedJson>>> Vrto3dDriverManager::_getReleasePayload() {
  co_return co_await fetch(false);
}

QCoro::Task<GameModeResult<std::vector<OrderedJson>>> Vrto3dDriverManager::fetch(bool retried) {
  services::online::HttpRequest request;
  request.url = release_list_;
  request.url.setQuery(QStringLiteral("per_page=5"));
  request.max_bytes = kMaxReleaseListBytes;
  request.headers.append(
      qMakePair(QByteArray("Accept"), QByteArray("application/vnd.github+json")));
  request.headers.append(qMakePair(QByteArray("User-Agent"), QByteArray("orvelxr")));
  const auto etag = cache_.etag();
  if (etag)
    request.headers.append(qMakePair(QByteArray("If-None-Match"), QByteArray(etag->toUtf8())));
  auto answer = co_await services::online::send(network_, request);
  if (!answer) co_return fail(GameModeError::Kind::Network, answer.error().text);

  std::optional<QString> body;
  switch (answer->status) {
    case 200:
      if (auto tag = answer->header("etag")) cache_.setEtag(QString::fromUtf8(*tag));
      body = QString::fromUtf8(answer->body);
      cache_.setReleases(body);
      break;
    case 304:
      log()->debug("No new release, using saved releases");
      body = cache_.releases();
      if (!body) {
        cache_.setReleases(std::nullopt);
        cache_.setEtag(std::nullopt);
        log()->debug("Deleted saved releases, reloading");
        // Once: a server that keeps answering 304 to a request without a tag gets no loop.
        if (!retried) co_return co_await fetch(true);
        co_return fail(GameModeError::Kind::Network,
                       QStringLiteral("The release list answered 304 without a saved list"));
      }
      break;
    case 403:
      body = cache_.releases();
      if (!body) {
        co_return fail(GameModeError::Kind::RateLimited,
                       services::localized("gameModeRateLimitExceeded",
                                           "Rate limit exceeded. Please try again later, or "
                                           "download the driver manually ({detail}).",
                                           {QStringLiteral("403")}));
      }
      break;
    default:
      break;
  }
  std::vector<OrderedJson> releases;
  if (!body || body->isEmpty()) co_return releases;
  const auto json =
      common_kox::parse_outside_json<OrderedJson>(body->toStdString(), kMaxReleaseListBytes);
  if (json.is_discarded() || !json.is_array()) {
    co_return fail(GameModeError::Kind::Format, QStringLiteral("The release list is not a list"));
  }
  for (const auto& element : json) {
    if (!element.is_object()) {
      co_return fail(GameModeError::Kind::Format,
                     QStringLiteral("A release of the list is not an object"));
    }
    releases.push_back(element);
  }
  co_return releases;
}

QCoro::Task<GameModeResult<Vrto3dReleases>> Vrto3dDriverManager::getVrto3dReleases() {
  auto payload = co_await _getReleasePayload();
  if (!payload) co_return tl::unexpected(payload.error());
  co_return Vrto3dReleases::fromPayload(*payload);
}

}  // namespace app::features::game_mode
