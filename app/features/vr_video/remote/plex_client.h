#pragma once
// Plex Media Server: sign-in with a token, libraries, folders and videos, playable addresses
// (the stored file, or an HLS transcode) and the stop report.

#include <QNetworkAccessManager>

#include <memory>

#include "app/features/vr_video/remote/remote_media_client.h"

namespace app::features::vr_video::remote {

class PlexClient final : public RemoteMediaClient {
 public:
  explicit PlexClient(RemoteServerConfig config, RemoteTimeouts timeouts = {});

  /// Checks the address and the token against the server's root.
  static QCoro::Task<RemoteResult<RemoteServerConfig>> authenticate(QString baseUrl, QString token,
                                                                    RemoteTimeouts timeouts = {});

  const RemoteServerConfig& config() const override { return config_; }
  QCoro::Task<RemoteResult<RemoteNodes>> getLibraries() override;
  QCoro::Task<RemoteResult<RemoteNodes>> getChildren(QString parentId, QString search) override;
  QCoro::Task<RemoteResult<QString>> getStreamUrl(RemoteMediaNode node,
                                                  StreamQuality quality) override;
  QCoro::Task<void> reportPlaybackStopped(RemoteMediaNode node, std::int64_t positionMs) override;

  /// `url` with "X-Plex-Token" set in its query (replaced in place, else added last).
  QString appendToken(const QString& url) const;
  /// The image address of a path: the server's own paths get the token; an address on another
  /// host is kept without it, so the token never leaves for a third party.
  std::optional<QString> buildImageUrl(const std::optional<QString>& path) const;
  /// A key starting with "/" as it is; else the current path up to its "?", "/" and the key.
  static QString resolvePlexKey(const QString& currentPath, const QString& key);

 private:
  QCoro::Task<RemoteResult<Json>> getMediaContainer(QString url);
  RemoteResult<RemoteNodes> mapLibraries(const Json& container) const;
  RemoteResult<RemoteNodes> mapChildren(const Json& container, const QString& parentId) const;
  std::optional<RemoteMediaNode> mapMetadataNode(const Json& item, const QString& path) const;
  RemoteMediaNode folder(QString id, QString title, std::optional<QString> thumb) const;
  Headers headers() const;

  RemoteServerConfig config_;
  RemoteTimeouts timeouts_;
  std::unique_ptr<QNetworkAccessManager> network_;
};

}  // namespace app::features::vr_video::remote
