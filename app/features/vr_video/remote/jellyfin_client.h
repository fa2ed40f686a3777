#pragma once
// Jellyfin: sign-in with a user name and password, the user's video libraries, folders and
// videos, playable addresses (the stored file, or an HLS transcode) and the stop report.

#include <QNetworkAccessManager>

#include <memory>

#include "app/features/vr_video/remote/remote_media_client.h"

namespace app::features::vr_video::remote {

class JellyfinClient final : public RemoteMediaClient {
 public:
  explicit JellyfinClient(RemoteServerConfig config, RemoteTimeouts timeouts = {});

  static QCoro::Task<RemoteResult<RemoteServerConfig>> authenticate(QString baseUrl,
                                                                    QString username,
                                                                    QString password,
                                                                    RemoteTimeouts timeouts = {});
  /// The "MediaBrowser …" authorization value; the token pair only for a non-empty token.
  static QByteArray buildAuthHeader(const QString& token = {});

  const RemoteServerConfig& config() const override { return config_; }
  QCoro::Task<RemoteResult<RemoteNodes>> getLibraries() override;
  QCoro::Task<RemoteResult<RemoteNodes>> getChildren(QString parentId, QString search) override;
  QCoro::Task<RemoteResult<QString>> getStreamUrl(RemoteMediaNode node,
                                                  StreamQuality quality) override;
  QCoro::Task<void> reportPlaybackStopped(RemoteMediaNode node, std::int64_t positionMs) override;

 private:
  QCoro::Task<RemoteResult<Json>> getJson(QString url);
  RemoteMediaNode mapNode(const Json& item, bool forceFolder) const;
  QString itemPath(const QString& id) const;
  Headers headers() const;

  RemoteServerConfig config_;
  RemoteTimeouts timeouts_;
  std::unique_ptr<QNetworkAccessManager> network_;
};

}  // namespace app::features::vr_video::remote
