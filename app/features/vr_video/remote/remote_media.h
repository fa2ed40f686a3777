#pragma once
// What the media-server clients, the remote browser, the server dialog and the lobby share: the
// kind of server, a saved connection, one listing entry, the stream qualities and the failure
// that carries the text the user sees.

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>
#include <tl/expected.hpp>

#include "app/features/vr_video/vr_types.h"

namespace app::features::vr_video::remote {

using Json = nlohmann::ordered_json;

enum class RemoteSourceType { jellyfin, plex };

/// "Jellyfin" or "Plex".
QString label(RemoteSourceType type);
/// "jellyfin" or "plex".
QString type_name(RemoteSourceType type);
/// The value named exactly `text`; any other text, and none, give `jellyfin`.
RemoteSourceType remoteSourceTypeFromName(const std::optional<QString>& text);

/// Every failure a user sees from a media server. `message` is shown as it stands.
struct RemoteMediaException {
  enum class Kind {
    Invalid,   // the input was refused before any request
    Rejected,  // the server refused the credential (401)
    Status,    // another unexpected HTTP status
    Network,   // the connection could not be made or broke
    Failed,    // time-out, an answer of the wrong shape
  };
  Kind kind = Kind::Failed;
  QString message;
  std::optional<int> statusCode;
  /// The same as `message`, for code that logs error values by their text.
  QString text() const { return message; }
};

struct RemoteServerConfig {
  QString id;
  RemoteSourceType type = RemoteSourceType::jellyfin;
  QString name;
  QString baseUrl;
  QString userId;
  QString username;
  QString accessToken;
  Json metadata = Json::object();

  /// The stored form: keys in field order, "accessToken" sealed at rest, "metadata" only when
  /// not empty.
  Json toJson() const;
  /// Reads tolerantly (missing keys take their defaults); a text key holding another kind of
  /// value is an error. A token that does not unseal is read as the plain token.
  static tl::expected<RemoteServerConfig, RemoteMediaException> fromJson(const Json& json);
};

struct RemoteMediaNode {
  QString id;
  QString serverId;
  RemoteSourceType sourceType = RemoteSourceType::jellyfin;
  QString title;
  bool isFolder = false;
  std::optional<QString> thumbnailUrl;
  std::optional<std::int64_t> durationMs;
  std::optional<std::int64_t> viewOffsetMs;
  std::optional<QString> partKey;
  StereoLayout stereoLayout = StereoLayout::mono;
  SphereCoverage sphereCoverage = SphereCoverage::full;

  /// "<type>://<serverId>/<id>": the key of saved progress and recent entries.
  QString storageKey() const;
};

enum class StreamQuality { original, p1080, p720, p480 };

struct StreamQualityCaps {
  QString label;
  std::optional<int> maxHeight;
  std::optional<int> maxVideoBitrate;  // kbit/s
  std::optional<QString> videoResolution;
};

StreamQualityCaps caps(StreamQuality quality);
/// All qualities in their order.
const std::vector<StreamQuality>& streamQualities();
/// The quality labelled `label`, or none.
std::optional<StreamQuality> streamQualityFromLabel(const QString& label);
/// "StreamQuality.p720" and the like; "RemoteSourceType.plex" likewise.
QString to_text(StreamQuality quality);
QString to_text(RemoteSourceType type);

/// Trimmed; "http://" in front unless it starts with "http://" or "https://"; no trailing "/".
QString normalizeBaseUrl(const QString& text);

/// The normalised URL's check before a sign-in: none when it is usable, else the failure with
/// an example URL on `example_port`.
std::optional<RemoteMediaException> check_sign_in_url(const QString& normalized, int example_port);

/// "host:port" of `url`, the port being its own or `default_port`.
QString fallback_identity(const QString& url, int default_port);

}  // namespace app::features::vr_video::remote
