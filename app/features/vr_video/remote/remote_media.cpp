#include "app/features/vr_video/remote/remote_media.h"

#include <QUrl>

#include "app/services/data_protection.h"

namespace app::features::vr_video::remote {
namespace {

using Kind = RemoteMediaException::Kind;

// A text member: its default when missing, an error when it holds another kind of value.
tl::expected<QString, RemoteMediaException> text_member(const Json& json, const char* key,
                                                        const QString& fallback) {
  const auto it = json.find(key);
  if (it == json.end()) return fallback;
  if (!it->is_string()) {
    return tl::unexpected(RemoteMediaException{
        Kind::Failed, QStringLiteral("\"%1\" is not a text").arg(QLatin1String(key)), {}});
  }
  return QString::fromStdString(it->get<std::string>());
}

}  // namespace

QString label(RemoteSourceType type) {
  return type == RemoteSourceType::plex ? QStringLiteral("Plex") : QStringLiteral("Jellyfin");
}

QString type_name(RemoteSourceType type) {
  return type == RemoteSourceType::plex ? QStringLiteral("plex") : QStringLiteral("jellyfin");
}

RemoteSourceType remoteSourceTypeFromName(const std::optional<QString>& text) {
  return text && *text == QLatin1String("plex") ? RemoteSourceType::plex
                                                : RemoteSourceType::jellyfin;
}

Json RemoteServerConfig::toJson() const {
  Json json = Json::object();
  json["id"] = id.toStdString();
  json["type"] = type_name(type).toStdString();
  json["name"] = name.toStdString();
  json["baseUrl"] = baseUrl.toStdString();
  json["userId"] = userId.toStdString();
  json["username"] = username.toStdString();
  json["accessToken"] = services::protect_secret(accessToken).toStdString();
  if (metadata.is_object() && !metadata.empty()) json["metadata"] = metadata;
  return json;
}

tl::expected<RemoteServerConfig, RemoteMediaException> RemoteServerConfig::fromJson(
    const Json& json) {
  if (!json.is_object()) {
    return tl::unexpected(
        RemoteMediaException{Kind::Failed, QStringLiteral("A server entry is not an object"), {}});
  }
  RemoteServerConfig config;
  auto id = text_member(json, "id", {});
  auto type = text_member(json, "type", QStringLiteral("jellyfin"));
  auto display = text_member(json, "name", QStringLiteral("Media Server"));
  auto base = text_member(json, "baseUrl", {});
  auto user_id = text_member(json, "userId", {});
  auto username = text_member(json, "username", {});
  auto token = text_member(json, "accessToken", {});
  for (const auto* member : {&id, &type, &display, &base, &user_id, &username, &token}) {
    if (!*member) return tl::unexpected(member->error());
  }
  config.id = *id;
  config.type = remoteSourceTypeFromName(*type);
  config.name = *display;
  config.baseUrl = *base;
  config.userId = *user_id;
  config.username = *username;
  config.accessToken = services::unprotect_text(*token);
  const auto metadata = json.find("metadata");
  if (metadata != json.end() && metadata->is_object()) config.metadata = *metadata;
  return config;
}

QString RemoteMediaNode::storageKey() const {
  return type_name(sourceType) + QStringLiteral("://") + serverId + QLatin1Char('/') + id;
}

StreamQualityCaps caps(StreamQuality quality) {
  switch (quality) {
    case StreamQuality::p1080:
      return {QStringLiteral("1080p"), 1080, 10000, QStringLiteral("1920x1080")};
    case StreamQuality::p720:
      return {QStringLiteral("720p"), 720, 5000, QStringLiteral("1280x720")};
    case StreamQuality::p480:
      return {QStringLiteral("480p"), 480, 2000, QStringLiteral("854x480")};
    case StreamQuality::original:
      break;
  }
  return {QStringLiteral("Original"), {}, {}, {}};
}

const std::vector<StreamQuality>& streamQualities() {
  static const std::vector<StreamQuality> all{StreamQuality::original, StreamQuality::p1080,
                                              StreamQuality::p720, StreamQuality::p480};
  return all;
}

std::optional<StreamQuality> streamQualityFromLabel(const QString& label) {
  for (const auto quality : streamQualities()) {
    if (caps(quality).label == label) return quality;
  }
  return std::nullopt;
}

QString to_text(StreamQuality quality) {
  static const char* const names[] = {"original", "p1080", "p720", "p480"};
  return QStringLiteral("StreamQuality.") + QLatin1String(names[static_cast<int>(quality)]);
}

QString to_text(RemoteSourceType type) {
  return QStringLiteral("RemoteSourceType.") + type_name(type);
}

QString normalizeBaseUrl(const QString& text) {
  QString url = text.trimmed();
  if (url.isEmpty()) return url;
  if (!url.startsWith(QLatin1String("http://")) && !url.startsWith(QLatin1String("https://"))) {
    url.prepend(QLatin1String("http://"));
  }
  while (url.endsWith(QLatin1Char('/'))) url.chop(1);
  return url;
}

std::optional<RemoteMediaException> check_sign_in_url(const QString& normalized, int example_port) {
  const QUrl url(normalized, QUrl::StrictMode);
  const QString scheme = url.scheme();
  if (!normalized.isEmpty() && url.isValid() && !url.host().isEmpty() &&
      (scheme == QLatin1String("http") || scheme == QLatin1String("https"))) {
    return std::nullopt;
  }
  return RemoteMediaException{
      Kind::Invalid,
      QStringLiteral("Enter a valid server URL (e.g. http://192.168.1.10:%1)").arg(example_port),
      {}};
}

QString fallback_identity(const QString& url, int default_port) {
  const QUrl parsed(url);
  return parsed.host() + QLatin1Char(':') + QString::number(parsed.port(default_port));
}

}  // namespace app::features::vr_video::remote
