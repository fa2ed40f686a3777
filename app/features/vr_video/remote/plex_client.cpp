#include "app/features/vr_video/remote/plex_client.h"

#include "app/features/vr_video/lobby/video_name_format.h"
#include "app/features/vr_video/remote/log.h"

namespace app::features::vr_video::remote {
namespace {

using Kind = RemoteMediaException::Kind;

constexpr int kDefaultPort = 32400;
constexpr auto kClientId = "orvel_xr_desktop";

Headers sign_in_headers(const QString& token) {
  return {{"Accept", "application/json"},
          {"X-Plex-Token", token.toUtf8()},
          {"X-Plex-Client-Identifier", kClientId},
          {"X-Plex-Product", "OrvelXR"}};
}

QString lower(const std::optional<QString>& text) { return text.value_or(QString()).toLower(); }

// A rating key may come as a number or a text.
QString any_as_text(const Json& item, const char* key) {
  const auto it = item.find(key);
  if (it == item.end() || it->is_null()) return {};
  if (it->is_string()) return QString::fromStdString(it->get<std::string>());
  return QString::fromStdString(it->dump());
}

// The first element of the list under `key` when it is an object.
const Json* first_object(const Json& object, const char* key) {
  const Json& list = list_member(object, key);
  if (list.empty() || !list.front().is_object()) return nullptr;
  return &list.front();
}

std::optional<std::int64_t> positive(std::optional<std::int64_t> value) {
  if (value && *value >= 1) return value;
  return std::nullopt;
}

}  // namespace

PlexClient::PlexClient(RemoteServerConfig config, RemoteTimeouts timeouts)
    : config_(std::move(config)),
      timeouts_(timeouts),
      network_(std::make_unique<QNetworkAccessManager>()) {}

QCoro::Task<RemoteResult<RemoteServerConfig>> PlexClient::authenticate(QString baseUrl,
                                                                       QString token,
                                                                       RemoteTimeouts timeouts) {
  const QString base = normalizeBaseUrl(baseUrl);
  const QString trimmed_token = token.trimmed();
  if (auto invalid = check_sign_in_url(base, kDefaultPort)) co_return tl::unexpected(*invalid);
  if (trimmed_token.isEmpty()) {
    co_return tl::unexpected(
        RemoteMediaException{Kind::Invalid, QStringLiteral("Enter your X-Plex-Token"), {}});
  }
  QNetworkAccessManager network;
  ServerCall call{QUrl(base + QLatin1Char('/')),
                  "GET",
                  sign_in_headers(trimmed_token),
                  {},
                  timeouts.call,
                  CallPhase::signIn};
  auto answer = co_await send_to_server(network, std::move(call));
  if (!answer) co_return tl::unexpected(answer.error());
  if (answer->status == 401 || answer->status == 403) {
    co_return tl::unexpected(
        RemoteMediaException{Kind::Rejected, QStringLiteral("Invalid X-Plex-Token"), 401});
  }
  auto json = json_answer(*answer, QStringLiteral("Plex"), CallPhase::signIn);
  if (!json) co_return tl::unexpected(json.error());
  co_return mapped(CallPhase::signIn, [&] {
    if (!json->is_object()) {
      throw Json::type_error::create(302, "the answer is not an object", nullptr);
    }
    const Json& container = object_member(*json, "MediaContainer");
    const QString host = QUrl(base).host();
    const QString friendly = optional_text(container, "friendlyName").value_or(QString()).trimmed();
    const QString machine =
        optional_text(container, "machineIdentifier").value_or(QString()).trimmed();
    RemoteServerConfig config;
    config.id = QStringLiteral("plex_") +
                (machine.isEmpty() ? fallback_identity(base, kDefaultPort) : machine);
    config.type = RemoteSourceType::plex;
    config.name = friendly.isEmpty() ? host : friendly;
    config.baseUrl = base;
    config.userId = QStringLiteral("plex_user");
    config.username = QStringLiteral("Token Auth");
    config.accessToken = trimmed_token;
    return config;
  });
}

Headers PlexClient::headers() const {
  Headers all = sign_in_headers(config_.accessToken);
  all.append(QPair<QByteArray, QByteArray>("X-Plex-Version", "1.0.0"));
  all.append(QPair<QByteArray, QByteArray>("X-Plex-Device", "Desktop"));
  return all;
}

QCoro::Task<RemoteResult<Json>> PlexClient::getMediaContainer(QString url) {
  const QUrl target(url);
  // The token travels in a header: it goes to no other origin than the server's own.
  if (!same_origin(target, QUrl(config_.baseUrl))) {
    co_return tl::unexpected(
        shape_failure(CallPhase::listing, QStringLiteral("An address outside the server")));
  }
  ServerCall call{target, "GET", headers(), {}, timeouts_.call, CallPhase::listing};
  auto answer = co_await send_to_server(*network_, std::move(call));
  if (!answer) co_return tl::unexpected(answer.error());
  if (answer->status == 401 || answer->status == 403) {
    co_return tl::unexpected(RemoteMediaException{
        Kind::Rejected, QStringLiteral("Unauthorized. Check your X-Plex-Token."), 401});
  }
  auto json = json_answer(*answer, QStringLiteral("Plex"), CallPhase::listing);
  if (!json) co_return tl::unexpected(json.error());
  if (!json->is_object()) {
    co_return tl::unexpected(
        RemoteMediaException{Kind::Failed, QStringLiteral("Invalid JSON response from Plex"), {}});
  }
  co_return mapped(CallPhase::listing, [&] { return object_member(*json, "MediaContainer"); });
}

QString PlexClient::appendToken(const QString& url) const {
  // The other parameters stay as they are encoded: decoding them and encoding them again would
  // read a "%41" inside a value as "A".
  QUrl parsed(url);
  const QString token = QStringLiteral("X-Plex-Token=") +
                        QString::fromLatin1(QUrl::toPercentEncoding(config_.accessToken));
  QStringList items;
  bool replaced = false;
  const QString query = parsed.query(QUrl::FullyEncoded);
  for (const QString& item : query.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
    const QString name =
        QUrl::fromPercentEncoding(item.left(item.indexOf(QLatin1Char('='))).toUtf8());
    if (name == QLatin1String("X-Plex-Token")) {
      items << token;
      replaced = true;
    } else {
      items << item;
    }
  }
  if (!replaced) items << token;
  parsed.setQuery(items.join(QLatin1Char('&')), QUrl::StrictMode);
  return parsed.toString(QUrl::FullyEncoded);
}

std::optional<QString> PlexClient::buildImageUrl(const std::optional<QString>& path) const {
  if (!path || path->isEmpty()) return std::nullopt;
  const QString url = path->startsWith(QLatin1String("http")) ? *path : config_.baseUrl + *path;
  if (!same_origin(QUrl(url), QUrl(config_.baseUrl))) return url;
  return appendToken(url);
}

QString PlexClient::resolvePlexKey(const QString& currentPath, const QString& key) {
  if (key.startsWith(QLatin1Char('/'))) return key;
  const auto question = currentPath.indexOf(QLatin1Char('?'));
  return (question < 0 ? currentPath : currentPath.left(question)) + QLatin1Char('/') + key;
}

RemoteMediaNode PlexClient::folder(QString id, QString title, std::optional<QString> thumb) const {
  RemoteMediaNode node;
  node.id = std::move(id);
  node.serverId = config_.id;
  node.sourceType = RemoteSourceType::plex;
  node.title = std::move(title);
  node.isFolder = true;
  node.thumbnailUrl = buildImageUrl(thumb);
  return node;
}

QCoro::Task<RemoteResult<RemoteNodes>> PlexClient::getLibraries() {
  QString url = config_.baseUrl + QStringLiteral("/library/sections");
  auto container = co_await getMediaContainer(std::move(url));
  if (!container) co_return tl::unexpected(container.error());
  co_return mapLibraries(*container);
}

RemoteResult<RemoteNodes> PlexClient::mapLibraries(const Json& container) const {
  return mapped(CallPhase::listing, [&] {
    RemoteNodes nodes;
    for (const Json& entry : list_member(container, "Directory")) {
      if (!entry.is_object()) continue;
      const QString type = lower(optional_text(entry, "type"));
      if (type == QLatin1String("artist") || type == QLatin1String("photo")) continue;
      const QString key = optional_text(entry, "key").value_or(QString());
      if (key.isEmpty()) continue;
      const QString id =
          QStringLiteral("/library/sections/") + key +
          (type == QLatin1String("show") ? QStringLiteral("/all") : QStringLiteral("/folder"));
      auto thumb = optional_text(entry, "thumb");
      if (!thumb) thumb = optional_text(entry, "art");
      nodes.push_back(
          folder(id, optional_text(entry, "title").value_or(QStringLiteral("Library")), thumb));
    }
    return nodes;
  });
}

QCoro::Task<RemoteResult<RemoteNodes>> PlexClient::getChildren(QString parentId, QString search) {
  const QString text = search.trimmed();
  const QStringList parts = parentId.split(QLatin1Char('/'));
  QString url;
  if (!text.isEmpty() && parentId.startsWith(QLatin1String("/library/sections/")) &&
      parts.size() >= 4) {
    url = with_query(
        config_.baseUrl + QStringLiteral("/library/sections/") + parts[3] + QStringLiteral("/all"),
        {{QStringLiteral("title"), text}});
  } else {
    url = config_.baseUrl + parentId;
  }
  auto container = co_await getMediaContainer(std::move(url));
  if (!container) co_return tl::unexpected(container.error());
  co_return mapChildren(*container, parentId);
}

RemoteResult<RemoteNodes> PlexClient::mapChildren(const Json& container,
                                                  const QString& parentId) const {
  return mapped(CallPhase::listing, [&] {
    RemoteNodes nodes;
    for (const Json& entry : list_member(container, "Directory")) {
      if (!entry.is_object()) continue;
      auto key = optional_text(entry, "key");
      if (!key) key = optional_text(entry, "fastKey");
      if (!key || key->isEmpty()) continue;
      nodes.push_back(folder(resolvePlexKey(parentId, *key),
                             optional_text(entry, "title").value_or(QStringLiteral("Folder")),
                             optional_text(entry, "thumb")));
    }
    for (const Json& item : list_member(container, "Metadata")) {
      if (!item.is_object()) continue;
      if (auto node = mapMetadataNode(item, parentId)) nodes.push_back(std::move(*node));
    }
    return nodes;
  });
}

std::optional<RemoteMediaNode> PlexClient::mapMetadataNode(const Json& item,
                                                           const QString& path) const {
  const QString type = lower(optional_text(item, "type"));
  const QString title = optional_text(item, "title").value_or(QStringLiteral("Untitled"));
  const auto thumb = optional_text(item, "thumb");
  const Json& media = list_member(item, "Media");
  const bool video =
      !media.empty() && type != QLatin1String("show") && type != QLatin1String("season");
  if (!video) {
    const QString key = optional_text(item, "key").value_or(QString());
    if (key.isEmpty()) return std::nullopt;
    return folder(resolvePlexKey(path, key), title, thumb);
  }
  RemoteMediaNode node;
  node.id = any_as_text(item, "ratingKey");
  if (node.id.isEmpty()) return std::nullopt;
  std::optional<QString> file;
  if (media.front().is_object()) {
    if (const Json* part = first_object(media.front(), "Part")) {
      node.partKey = optional_text(*part, "key");
      file = optional_text(*part, "file");
    }
  }
  const auto by_file = lobby::detectFormatFromName(file ? base_name(*file) : title);
  const auto by_title = lobby::detectFormatFromName(title);
  node.stereoLayout = by_file.stereo != StereoLayout::mono ? by_file.stereo : by_title.stereo;
  node.sphereCoverage =
      by_file.coverage != SphereCoverage::full ? by_file.coverage : by_title.coverage;
  node.durationMs = positive(optional_integer(item, "duration"));
  node.viewOffsetMs = positive(optional_integer(item, "viewOffset"));
  node.serverId = config_.id;
  node.sourceType = RemoteSourceType::plex;
  node.title = title;
  node.thumbnailUrl = buildImageUrl(thumb);
  return node;
}

QCoro::Task<RemoteResult<QString>> PlexClient::getStreamUrl(RemoteMediaNode node,
                                                            StreamQuality quality) {
  const QUrl base(config_.baseUrl);
  // A part key joined to the base must still name the server, or the token would leave it.
  const auto on_server = [&](const QString& key) -> RemoteResult<QString> {
    const QString url = config_.baseUrl + key;
    if (!same_origin(QUrl(url), base)) {
      return tl::unexpected(RemoteMediaException{
          Kind::Failed, QStringLiteral("Could not resolve Plex stream URL"), {}});
    }
    return appendToken(url);
  };
  if (quality == StreamQuality::original) {
    if (node.partKey && !node.partKey->isEmpty()) co_return on_server(*node.partKey);
    QString url = config_.baseUrl + QStringLiteral("/library/metadata/") + node.id;
    auto container = co_await getMediaContainer(std::move(url));
    if (!container) co_return tl::unexpected(container.error());
    auto key = mapped(CallPhase::listing, [&]() -> QString {
      const Json* metadata = first_object(*container, "Metadata");
      const Json* media = metadata ? first_object(*metadata, "Media") : nullptr;
      const Json* part = media ? first_object(*media, "Part") : nullptr;
      return part ? optional_text(*part, "key").value_or(QString()) : QString();
    });
    if (!key) co_return tl::unexpected(key.error());
    if (key->isEmpty()) {
      co_return tl::unexpected(RemoteMediaException{
          Kind::Failed, QStringLiteral("Could not resolve Plex stream URL"), {}});
    }
    co_return on_server(*key);
  }
  const StreamQualityCaps cap = caps(quality);
  QueryItems items{{QStringLiteral("path"), QStringLiteral("/library/metadata/") + node.id},
                   {QStringLiteral("mediaIndex"), QStringLiteral("0")},
                   {QStringLiteral("partIndex"), QStringLiteral("0")},
                   {QStringLiteral("protocol"), QStringLiteral("hls")},
                   {QStringLiteral("directPlay"), QStringLiteral("0")},
                   {QStringLiteral("directStream"), QStringLiteral("1")},
                   {QStringLiteral("videoQuality"), QStringLiteral("100")}};
  if (cap.maxVideoBitrate) {
    items.append({QStringLiteral("maxVideoBitrate"), QString::number(*cap.maxVideoBitrate)});
  }
  if (cap.videoResolution) items.append({QStringLiteral("videoResolution"), *cap.videoResolution});
  items.append({QStringLiteral("X-Plex-Platform"), QStringLiteral("Generic")});
  items.append({QStringLiteral("X-Plex-Client-Identifier"), QString::fromLatin1(kClientId)});
  items.append({QStringLiteral("X-Plex-Token"), config_.accessToken});
  co_return with_query(config_.baseUrl + QStringLiteral("/video/:/transcode/universal/start.m3u8"),
                       items);
}

QCoro::Task<void> PlexClient::reportPlaybackStopped(RemoteMediaNode node, std::int64_t positionMs) {
  const QString url =
      with_query(config_.baseUrl + QStringLiteral("/:/timeline"),
                 {{QStringLiteral("ratingKey"), node.id},
                  {QStringLiteral("key"), QStringLiteral("/library/metadata/") + node.id},
                  {QStringLiteral("state"), QStringLiteral("stopped")},
                  {QStringLiteral("time"), QString::number(positionMs)},
                  {QStringLiteral("duration"), QString::number(node.durationMs.value_or(0))}});
  ServerCall call{QUrl(url), "GET", headers(), {}, timeouts_.report, CallPhase::listing};
  auto answer = co_await send_to_server(*network_, std::move(call));
  if (!answer) {
    log()->debug(QStringLiteral("[PlexClient] Timeline report failed (stopped): ") +
                 answer.error().message);
  }
}

}  // namespace app::features::vr_video::remote
