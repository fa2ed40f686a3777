#include "app/features/vr_video/remote/jellyfin_client.h"

#include "app/features/vr_video/lobby/video_name_format.h"
#include "app/features/vr_video/remote/log.h"

namespace app::features::vr_video::remote {
namespace {

using Kind = RemoteMediaException::Kind;

constexpr int kDefaultPort = 8096;
constexpr auto kDeviceId = "orvel_xr_desktop";
constexpr std::int64_t kTicksPerMs = 10000;

QByteArray json_body(const Json& json) { return QByteArray::fromStdString(json.dump()); }

bool optional_bool(const Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return false;
  if (!it->is_boolean()) {
    throw Json::type_error::create(302, std::string("\"") + key + "\" must be a truth value",
                                   nullptr);
  }
  return it->get<bool>();
}

std::optional<std::int64_t> ticks_to_ms(std::optional<std::int64_t> ticks) {
  if (!ticks || *ticks < 1) return std::nullopt;
  return *ticks / kTicksPerMs;
}

// The public name of the server, when it tells one.
QCoro::Task<std::optional<QString>> public_name(QNetworkAccessManager& network, QString base,
                                                std::chrono::milliseconds timeout) {
  ServerCall call{QUrl(base + QStringLiteral("/System/Info/Public")),
                  "GET",
                  {{"Accept", "application/json"}},
                  {},
                  timeout,
                  CallPhase::signIn};
  auto answer = co_await send_to_server(network, std::move(call));
  if (!answer || answer->status != 200) co_return std::nullopt;
  auto json = decode_json(answer->body, CallPhase::signIn);
  if (!json || !json->is_object()) co_return std::nullopt;
  auto name = mapped(CallPhase::signIn, [&] {
    return optional_text(*json, "ServerName").value_or(QString()).trimmed();
  });
  if (!name || name->isEmpty()) co_return std::nullopt;
  co_return *name;
}

}  // namespace

JellyfinClient::JellyfinClient(RemoteServerConfig config, RemoteTimeouts timeouts)
    : config_(std::move(config)),
      timeouts_(timeouts),
      network_(std::make_unique<QNetworkAccessManager>()) {}

QByteArray JellyfinClient::buildAuthHeader(const QString& token) {
  QByteArray value =
      R"(MediaBrowser Client="OrvelXR", Device="Desktop", DeviceId="orvel_xr_desktop", Version="1.0.0")";
  if (!token.isEmpty()) value += R"(, Token=")" + token.toUtf8() + '"';
  return value;
}

Headers JellyfinClient::headers() const {
  return {{"Authorization", buildAuthHeader(config_.accessToken)},
          {"X-Emby-Token", config_.accessToken.toUtf8()},
          {"Accept", "application/json"},
          {"Content-Type", "application/json"}};
}

QCoro::Task<RemoteResult<RemoteServerConfig>> JellyfinClient::authenticate(
    QString baseUrl, QString username, QString password, RemoteTimeouts timeouts) {
  const QString base = normalizeBaseUrl(baseUrl);
  if (auto invalid = check_sign_in_url(base, kDefaultPort)) co_return tl::unexpected(*invalid);
  const QString user = username.trimmed();
  Json body = Json::object();
  body["Username"] = user.toStdString();
  body["Pw"] = password.toStdString();
  QNetworkAccessManager network;
  ServerCall call{QUrl(base + QStringLiteral("/Users/AuthenticateByName")),
                  "POST",
                  {{"Authorization", buildAuthHeader()},
                   {"Accept", "application/json"},
                   {"Content-Type", "application/json"}},
                  json_body(body),
                  timeouts.call,
                  CallPhase::signIn};
  auto answer = co_await send_to_server(network, std::move(call));
  if (!answer) co_return tl::unexpected(answer.error());
  if (answer->status == 400 || answer->status == 401) {
    co_return tl::unexpected(
        RemoteMediaException{Kind::Rejected, QStringLiteral("Invalid username or password"), 401});
  }
  auto json = json_answer(*answer, QStringLiteral("Jellyfin"), CallPhase::signIn);
  if (!json) co_return tl::unexpected(json.error());
  auto config = mapped(CallPhase::signIn, [&] {
    if (!json->is_object()) {
      throw Json::type_error::create(302, "the answer is not an object", nullptr);
    }
    const Json& account = object_member(*json, "User");
    const QUrl url(base);
    RemoteServerConfig made;
    made.accessToken = optional_text(*json, "AccessToken").value_or(QString());
    made.userId = optional_text(account, "Id").value_or(QString());
    made.username = optional_text(account, "Name").value_or(user);
    made.id = optional_text(*json, "ServerId").value_or(QString());
    if (made.id.isEmpty()) {
      made.id = fallback_identity(base, url.scheme() == QLatin1String("https") ? 443 : 80);
    }
    made.type = RemoteSourceType::jellyfin;
    made.name = url.host();
    made.baseUrl = base;
    return made;
  });
  if (!config) co_return tl::unexpected(config.error());
  if (config->accessToken.isEmpty() || config->userId.isEmpty()) {
    co_return tl::unexpected(RemoteMediaException{
        Kind::Failed, QStringLiteral("Unexpected response from Jellyfin server"), {}});
  }
  if (auto name = co_await public_name(network, base, timeouts.report)) config->name = *name;
  co_return std::move(*config);
}

QCoro::Task<RemoteResult<Json>> JellyfinClient::getJson(QString url) {
  const QUrl target(url);
  // The token travels in the headers: it goes to no other origin than the server's own.
  if (!same_origin(target, QUrl(config_.baseUrl))) {
    co_return tl::unexpected(
        shape_failure(CallPhase::listing, QStringLiteral("An address outside the server")));
  }
  ServerCall call{target, "GET", headers(), {}, timeouts_.call, CallPhase::listing};
  auto answer = co_await send_to_server(*network_, std::move(call));
  if (!answer) co_return tl::unexpected(answer.error());
  if (answer->status == 401) {
    co_return tl::unexpected(RemoteMediaException{
        Kind::Rejected,
        QStringLiteral("Session expired or unauthorized. Please reconnect this server."), 401});
  }
  auto json = json_answer(*answer, QStringLiteral("Jellyfin"), CallPhase::listing);
  if (!json) co_return tl::unexpected(json.error());
  if (!json->is_object()) {
    co_return tl::unexpected(RemoteMediaException{
        Kind::Failed, QStringLiteral("Invalid JSON response from server"), {}});
  }
  co_return std::move(*json);
}

QString JellyfinClient::itemPath(const QString& id) const {
  return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

QCoro::Task<RemoteResult<RemoteNodes>> JellyfinClient::getLibraries() {
  QString url = config_.baseUrl + QStringLiteral("/Users/") + itemPath(config_.userId) +
                QStringLiteral("/Views");
  auto json = co_await getJson(std::move(url));
  if (!json) co_return tl::unexpected(json.error());
  co_return mapped(CallPhase::listing, [&] {
    static const QStringList left_out{QStringLiteral("music"), QStringLiteral("books"),
                                      QStringLiteral("audiobooks"), QStringLiteral("playlists"),
                                      QStringLiteral("photos")};
    RemoteNodes nodes;
    for (const Json& view : list_member(*json, "Items")) {
      if (!view.is_object()) continue;
      const QString kind = optional_text(view, "CollectionType").value_or(QString()).toLower();
      if (left_out.contains(kind)) continue;
      nodes.push_back(mapNode(view, true));
    }
    return nodes;
  });
}

QCoro::Task<RemoteResult<RemoteNodes>> JellyfinClient::getChildren(QString parentId,
                                                                   QString search) {
  const QString text = search.trimmed();
  QueryItems query{{QStringLiteral("ParentId"), parentId},
                   {QStringLiteral("Fields"),
                    QStringLiteral("Path,MediaSources,UserData,RunTimeTicks,Video3DFormat")},
                   {QStringLiteral("SortBy"), QStringLiteral("IsFolder,SortName")},
                   {QStringLiteral("SortOrder"), QStringLiteral("Ascending")}};
  if (!text.isEmpty()) {
    query.append({QStringLiteral("Recursive"), QStringLiteral("true")});
    query.append({QStringLiteral("SearchTerm"), text});
  }
  QString url = with_query(config_.baseUrl + QStringLiteral("/Users/") + itemPath(config_.userId) +
                               QStringLiteral("/Items"),
                           query);
  auto json = co_await getJson(std::move(url));
  if (!json) co_return tl::unexpected(json.error());
  co_return mapped(CallPhase::listing, [&] {
    RemoteNodes nodes;
    for (const Json& item : list_member(*json, "Items")) {
      if (!item.is_object()) continue;
      const bool folder = optional_bool(item, "IsFolder");
      if (!folder && optional_text(item, "MediaType") != QStringLiteral("Video")) continue;
      nodes.push_back(mapNode(item, false));
    }
    return nodes;
  });
}

RemoteMediaNode JellyfinClient::mapNode(const Json& item, bool forceFolder) const {
  RemoteMediaNode node;
  node.id = optional_text(item, "Id").value_or(QString());
  node.title = optional_text(item, "Name").value_or(QStringLiteral("Untitled"));
  node.isFolder = forceFolder || optional_bool(item, "IsFolder");
  node.serverId = config_.id;
  node.sourceType = RemoteSourceType::jellyfin;
  const auto tags = item.find("ImageTags");
  if (tags != item.end() && tags->is_object() && tags->contains("Primary")) {
    node.thumbnailUrl = with_query(config_.baseUrl + QStringLiteral("/Items/") + itemPath(node.id) +
                                       QStringLiteral("/Images/Primary"),
                                   {{QStringLiteral("maxWidth"), QStringLiteral("640")},
                                    {QStringLiteral("quality"), QStringLiteral("90")},
                                    {QStringLiteral("api_key"), config_.accessToken}});
  }
  node.durationMs = ticks_to_ms(optional_integer(item, "RunTimeTicks"));
  node.viewOffsetMs =
      ticks_to_ms(optional_integer(object_member(item, "UserData"), "PlaybackPositionTicks"));
  const auto path = optional_text(item, "Path");
  const auto by_path = lobby::detectFormatFromName(path ? base_name(*path) : node.title);
  const auto by_title = lobby::detectFormatFromName(node.title);
  node.stereoLayout = by_path.stereo != StereoLayout::mono ? by_path.stereo : by_title.stereo;
  if (const auto stereo = optional_text(item, "Video3DFormat")) {
    const QString format = stereo->toLower();
    if (format.contains(QLatin1String("sidebyside"))) {
      node.stereoLayout = StereoLayout::leftRight;
    } else if (format.contains(QLatin1String("topandbottom"))) {
      node.stereoLayout = StereoLayout::topBottom;
    }
  }
  node.sphereCoverage =
      by_path.coverage != SphereCoverage::full ? by_path.coverage : by_title.coverage;
  return node;
}

QCoro::Task<RemoteResult<QString>> JellyfinClient::getStreamUrl(RemoteMediaNode node,
                                                                StreamQuality quality) {
  const QString video = config_.baseUrl + QStringLiteral("/Videos/") + itemPath(node.id);
  if (quality == StreamQuality::original) {
    co_return with_query(video + QStringLiteral("/stream"),
                         {{QStringLiteral("Static"), QStringLiteral("true")},
                          {QStringLiteral("api_key"), config_.accessToken}});
  }
  const StreamQualityCaps cap = caps(quality);
  QueryItems query{{QStringLiteral("MediaSourceId"), node.id},
                   {QStringLiteral("DeviceId"), QString::fromLatin1(kDeviceId)},
                   {QStringLiteral("api_key"), config_.accessToken},
                   {QStringLiteral("VideoCodec"), QStringLiteral("h264")},
                   {QStringLiteral("AudioCodec"), QStringLiteral("aac")}};
  if (cap.maxHeight) query.append({QStringLiteral("MaxHeight"), QString::number(*cap.maxHeight)});
  if (cap.maxVideoBitrate) {
    query.append({QStringLiteral("VideoBitrate"),
                  QString::number(static_cast<std::int64_t>(*cap.maxVideoBitrate) * 1000)});
  }
  co_return with_query(video + QStringLiteral("/master.m3u8"), query);
}

QCoro::Task<void> JellyfinClient::reportPlaybackStopped(RemoteMediaNode node,
                                                        std::int64_t positionMs) {
  std::int64_t ticks = 0;
  if (__builtin_mul_overflow(positionMs, kTicksPerMs, &ticks)) {
    ticks = positionMs < 0 ? std::numeric_limits<std::int64_t>::min()
                           : std::numeric_limits<std::int64_t>::max();
  }
  Json body = Json::object();
  body["ItemId"] = node.id.toStdString();
  body["PositionTicks"] = ticks;
  body["PlayMethod"] = "DirectStream";
  ServerCall call{QUrl(config_.baseUrl + QStringLiteral("/Sessions/Playing/Stopped")),
                  "POST",
                  headers(),
                  json_body(body),
                  timeouts_.report,
                  CallPhase::listing};
  auto answer = co_await send_to_server(*network_, std::move(call));
  if (!answer) {
    log()->debug(
        QStringLiteral("[JellyfinClient] Playback report failed (/Sessions/Playing/Stopped): ") +
        answer.error().message);
  }
}

}  // namespace app::features::vr_video::remote
