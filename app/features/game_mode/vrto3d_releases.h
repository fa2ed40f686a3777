#pragma once
// The VRto3D driver's release list: one record per release with the driver archive this build
// installs (the Linux asset), and the release query with its entity-tag cache.

#include <QNetworkAccessManager>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include <QCoro/QCoroTask>

#include "app/features/game_mode/game_mode_error.h"
#include "app/features/game_mode/semantic_version.h"
#include "app/features/game_mode/vrto3d_config.h"

namespace app::features::game_mode {

/// The release asset that holds the Linux build of the driver.
inline constexpr auto kDriverAssetName = "vrto3d-linux64.tar.gz";
/// The largest driver archive the app downloads.
inline constexpr std::int64_t kMaxDriverArchiveBytes = std::int64_t{64} << 20;

struct Vrto3dReleaseData {
  QString releaseName;
  QString updatedAt;
  bool isPreRelease = false;
  std::optional<QString> driverDownloadUrl;
  // What the release says of the archive, checked after the download.
  std::optional<std::int64_t> driverSize;
  std::optional<QByteArray> driverSha256;  // 32 bytes

  static Vrto3dReleaseData fromJson(const OrderedJson& release);
  /// {"releaseName", "updatedAt", "isPreRelease", "driverDownloadUrl"}.
  OrderedJson toJson() const;
};

struct Vrto3dReleases {
  std::optional<Vrto3dReleaseData> latestPreRelease;
  std::optional<Vrto3dReleaseData> latestStableRelease;
  std::vector<Vrto3dReleaseData> releases;  // newest first, as the list has them

  static Vrto3dReleases fromPayload(const std::vector<OrderedJson>& payload);
  /// The latest stable release's name without any "v", as a version; none when there is no
  /// stable release, an error when its name is not a version.
  GameModeResult<std::optional<SemanticVersion>> latestStableVersion() const;
};

/// Where the last answer of the release list is kept between runs.
struct ReleaseCache {
  std::function<std::optional<QString>()> etag;
  std::function<void(const std::optional<QString>&)> setEtag;
  std::function<std::optional<QString>()> releases;
  std::function<void(const std::optional<QString>&)> setReleases;
};

class Vrto3dDriverManager {
 public:
  /// The release list's address as this build was made with.
  static QUrl builtReleaseListUrl();

  Vrto3dDriverManager(QNetworkAccessManager& network, ReleaseCache cache,
                      QUrl releaseList = builtReleaseListUrl());

  /// The release objects of the list; a 304 or 403 answer falls back to the kept list.
  QCoro::Task<GameModeResult<std::vector<OrderedJson>>> _getReleasePayload();
  QCoro::Task<GameModeResult<Vrto3dReleases>> getVrto3dReleases();

 private:
  QCoro::Task<GameModeResult<std::vector<OrderedJson>>> fetch(bool retried);

  QNetworkAccessManager& network_;
  ReleaseCache cache_;
  QUrl release_list_;
};

}  // namespace app::features::game_mode
