#include "app/features/vr_video/remote/jellyfin_client.h"
#include "app/features/vr_video/remote/plex_client.h"
#include "app/features/vr_video/remote/remote_media_client.h"

namespace app::features::vr_video::remote {

std::unique_ptr<RemoteMediaClient> RemoteMediaClientFactory::create(
    const RemoteServerConfig& config, RemoteTimeouts timeouts) {
  if (config.type == RemoteSourceType::plex) return std::make_unique<PlexClient>(config, timeouts);
  return std::make_unique<JellyfinClient>(config, timeouts);
}

QCoro::Task<RemoteResult<RemoteServerConfig>> RemoteMediaClientFactory::authenticate(
    RemoteSourceType type, QString baseUrl, QString username, QString password, QString token,
    RemoteTimeouts timeouts) {
  if (type == RemoteSourceType::plex) {
    co_return co_await PlexClient::authenticate(std::move(baseUrl), std::move(token), timeouts);
  }
  co_return co_await JellyfinClient::authenticate(std::move(baseUrl), std::move(username),
                                                  std::move(password), timeouts);
}

}  // namespace app::features::vr_video::remote
