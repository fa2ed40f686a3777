#pragma once
// The lobby's local videos: the library folders walked for video files, newest first, each with
// the format its name announces and what the thumbnail and duration cache knows of it.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include <QCoro/QCoroTask>

#include "app/features/vr_video/lobby/video_name_format.h"

namespace app::features::vr_video::lobby {

/// The extensions (dot included, lower case) of the files the library lists.
const std::set<QString>& video_extensions();

struct VrVideoItem {
  QString path;
  QString title;
  QString folder;  // the library folder it was found under
  std::optional<std::int64_t> sizeBytes;
  std::optional<std::int64_t> durationMs;
  std::optional<QString> thumbnailPath;
  StereoLayout stereo = StereoLayout::mono;
  SphereCoverage coverage = SphereCoverage::full;
  std::optional<QDateTime> modified;
};

/// The cache's name for a file: a 31-bit hash of the path's UTF-16 units in hex, "_", the size.
QString video_cache_key(const QString& path, std::optional<std::int64_t> sizeBytes);

class VrVideoLibraryService {
 public:
  /// `supportFolder` is the app's per-user data folder; the cache is "vr_video_thumbs" in it.
  explicit VrVideoLibraryService(QString supportFolder);
  /// Over the folder of this user.
  VrVideoLibraryService();
  virtual ~VrVideoLibraryService() = default;

  /// Every video under `folders` (in their order, each file once), newest first. The walk runs
  /// off the UI thread.
  virtual QCoro::Task<std::vector<VrVideoItem>> scanFolders(QStringList folders);

  static NameFormat detectFormatFromName(const QString& pathOrName) {
    return lobby::detectFormatFromName(pathOrName);
  }

  void dispose() {}

 private:
  struct Cache {
    std::optional<QString> folder;
    std::map<QString, std::int64_t> durations;
  };
  static Cache read_cache(const QString& supportFolder);
  static std::vector<VrVideoItem> walk(const QStringList& folders, const Cache& cache);

  // Kept apart from the service: a scan that finishes after the service went must not write into
  // it.
  struct Shared {
    bool cacheTried = false;
    Cache cache;
  };
  QString supportFolder_;
  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};

}  // namespace app::features::vr_video::lobby
