#include "app/features/vr_video/lobby/video_library_service.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>

#include <QCoro/QCoroFuture>
#include <nlohmann/json.hpp>

#include "app/common/background_work.h"
#include "app/features/vr_video/lobby/log.h"
#include "app/services/file_service.h"
#include "shared/common_kox/numeric.h"

namespace app::features::vr_video::lobby {
namespace fs = std::filesystem;

const std::set<QString>& video_extensions() {
  static const std::set<QString> all{".mp4",  ".mov", ".mkv", ".webm", ".avi", ".m4v",
                                     ".insv", ".ts",  ".3gp", ".flv",  ".wmv"};
  return all;
}

namespace {

// From the last dot of the name, dot included; none when the only dot leads the name.
QString extension_of(const QString& name) {
  const auto dot = name.lastIndexOf(QLatin1Char('.'));
  return dot > 0 ? name.mid(dot).toLower() : QString();
}

QString title_of(const QString& name) {
  const auto dot = name.lastIndexOf(QLatin1Char('.'));
  return dot > 0 ? name.left(dot) : name;
}

QString text(const fs::path& path) { return QString::fromStdString(path.string()); }

void log_line(const QString& line) {
  log()->debug(QStringLiteral("[VrVideoLibraryService] ") + line);
}

}  // namespace

QString video_cache_key(const QString& path, std::optional<std::int64_t> sizeBytes) {
  std::uint32_t h = 0x811C9DC5u;
  for (const QChar unit : path) {
    h = (h ^ unit.unicode()) * 16777619u;
    h &= 0x7FFFFFFFu;
  }
  return QString::number(h, 16) + QLatin1Char('_') + QString::number(sizeBytes.value_or(0));
}

VrVideoLibraryService::VrVideoLibraryService(QString supportFolder)
    : supportFolder_(std::move(supportFolder)) {}

VrVideoLibraryService::VrVideoLibraryService()
    : VrVideoLibraryService(text(services::UserFolders::of_this_user().application)) {}

VrVideoLibraryService::Cache VrVideoLibraryService::read_cache(const QString& supportFolder) {
  Cache cache;
  if (supportFolder.isEmpty()) {
    log_line(QStringLiteral("Cache init error: no application support folder"));
    return cache;
  }
  const QString folder = supportFolder + QStringLiteral("/vr_video_thumbs");
  if (!QDir().mkpath(folder)) {
    log_line(QStringLiteral("Cache init error: cannot create ") + folder);
    return cache;
  }
  cache.folder = folder;
  QFile durations(folder + QStringLiteral("/durations.json"));
  if (!durations.exists()) return cache;
  if (!durations.open(QIODevice::ReadOnly)) {
    log_line(QStringLiteral("Cache init error: ") + durations.errorString());
    return cache;
  }
  const QByteArray bytes = durations.readAll();
  const auto json =
      nlohmann::json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
  if (json.is_discarded()) {
    log_line(QStringLiteral("Cache init error: durations.json is not JSON"));
    return cache;
  }
  if (!json.is_object()) return cache;
  std::map<QString, std::int64_t> map;
  for (const auto& [key, value] : json.items()) {
    if (!value.is_number()) {
      log_line(QStringLiteral("Cache init error: a duration is not a number"));
      return cache;
    }
    map[QString::fromStdString(key)] =
        value.is_number_float() ? common_kox::saturating_cast<std::int64_t>(value.get<double>())
                                : value.get<std::int64_t>();
  }
  cache.durations = std::move(map);
  return cache;
}

std::vector<VrVideoItem> VrVideoLibraryService::walk(const QStringList& folders,
                                                     const Cache& cache) {
  std::vector<VrVideoItem> items;
  std::set<QString> seen;
  for (const QString& folder : folders) {
    const fs::path root = folder.toStdString();
    std::error_code error;
    if (!fs::is_directory(root, error)) continue;
    fs::recursive_directory_iterator it(root, fs::directory_options::none, error);
    const fs::recursive_directory_iterator end;
    for (; !error && it != end; it.increment(error)) {
      const fs::directory_entry& entry = *it;
      std::error_code kind_error;
      // Links are neither followed nor listed.
      if (entry.is_symlink(kind_error) || !entry.is_regular_file(kind_error)) continue;
      const QString path = text(entry.path());
      const QString name = text(entry.path().filename());
      if (!video_extensions().contains(extension_of(name))) continue;
      if (!seen.insert(path).second) continue;
      VrVideoItem item;
      item.path = path;
      item.title = title_of(name);
      item.folder = folder;
      const QFileInfo info(path);
      if (info.exists()) {
        item.sizeBytes = info.size();
        item.modified = info.lastModified();
      }
      const QString key = video_cache_key(path, item.sizeBytes);
      if (cache.folder) {
        const QString thumbnail = *cache.folder + QLatin1Char('/') + key + QStringLiteral(".jpg");
        if (QFileInfo::exists(thumbnail)) item.thumbnailPath = thumbnail;
      }
      if (const auto found = cache.durations.find(key); found != cache.durations.end()) {
        item.durationMs = found->second;
      }
      const NameFormat format = detectFormatFromName(path);
      item.stereo = format.stereo;
      item.coverage = format.coverage;
      items.push_back(std::move(item));
    }
    if (error) {
      log_line(QStringLiteral("Error scanning ") + folder + QStringLiteral(": ") +
               QString::fromStdString(error.message()));
    }
  }
  const auto time_of = [](const VrVideoItem& item) {
    return item.modified ? item.modified->toMSecsSinceEpoch() : std::int64_t{0};
  };
  std::stable_sort(items.begin(), items.end(),
                   [&](const auto& a, const auto& b) { return time_of(a) > time_of(b); });
  return items;
}

QCoro::Task<std::vector<VrVideoItem>> VrVideoLibraryService::scanFolders(QStringList folders) {
  const std::shared_ptr<Shared> shared = shared_;
  if (!shared->cacheTried) {
    shared->cacheTried = true;
    auto reading = common::in_background([folder = supportFolder_] { return read_cache(folder); });
    shared->cache = co_await reading;
  }
  auto walking = common::in_background(
      [folders = std::move(folders), cache = shared->cache] { return walk(folders, cache); });
  co_return co_await walking;
}

}  // namespace app::features::vr_video::lobby
