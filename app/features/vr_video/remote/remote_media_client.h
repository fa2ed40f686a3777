#pragma once
// One media server as the lobby and the remote browser use it, whatever its kind.

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

#include <QCoro/QCoroTask>

#include "app/features/vr_video/remote/remote_http.h"
#include "app/features/vr_video/remote/remote_media.h"

namespace app::features::vr_video::remote {

using RemoteNodes = std::vector<RemoteMediaNode>;

class RemoteMediaClient {
 public:
  virtual ~RemoteMediaClient() = default;

  virtual const RemoteServerConfig& config() const = 0;
  /// The server's video libraries, all folders.
  virtual QCoro::Task<RemoteResult<RemoteNodes>> getLibraries() = 0;
  /// The folders and videos in `parentId`; a non-blank `search` asks the server for matches.
  virtual QCoro::Task<RemoteResult<RemoteNodes>> getChildren(QString parentId, QString search) = 0;
  /// An address the player opens directly, with the credential in its query.
  virtual QCoro::Task<RemoteResult<QString>> getStreamUrl(RemoteMediaNode node,
                                                          StreamQuality quality) = 0;
  /// Tells the server where playback stopped; a failure is only logged.
  virtual QCoro::Task<void> reportPlaybackStopped(RemoteMediaNode node,
                                                  std::int64_t positionMs) = 0;
};

class RemoteMediaClientFactory {
 public:
  /// A Plex client for a Plex config, else a Jellyfin one; no request is made.
  static std::unique_ptr<RemoteMediaClient> create(const RemoteServerConfig& config,
                                                   RemoteTimeouts timeouts = {});
  /// Signs in with what `type` takes (Plex: the token; Jellyfin: user name and password).
  static QCoro::Task<RemoteResult<RemoteServerConfig>> authenticate(RemoteSourceType type,
                                                                    QString baseUrl,
                                                                    QString username,
                                                                    QString password, QString token,
                                                                    RemoteTimeouts timeouts = {});
};

}  // namespace app::features::vr_video::remote
