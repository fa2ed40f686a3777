#include "app/features/game_mode/vrto3d_driver_install.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <filesystem>
#include <system_error>

#include "shared/confined_archive/confined_archive.h"

namespace app::features::game_mode {
namespace {

namespace fs = std::filesystem;

// A driver is a few hundred files of a few megabytes.
constexpr confined_archive::Limits kDriverLimits{2000, std::int64_t{256} << 20};

fs::path to_path(const QString& path) { return fs::path(path.toStdString()); }

GameModeError io_error(const QString& what, const std::error_code& error) {
  return {GameModeError::Kind::Io,
          what + QStringLiteral(": ") + QString::fromStdString(error.message())};
}

// The driver's folder inside the unpacked tree.
std::optional<fs::path> driver_root(const fs::path& staging) {
  std::error_code error;
  if (fs::is_directory(staging / "vrto3d", error)) return staging / "vrto3d";
  for (const auto& top : fs::directory_iterator(staging, error)) {
    if (!top.is_directory(error) || top.is_symlink(error)) continue;
    for (const auto& below : {top.path() / "drivers" / "vrto3d", top.path() / "vrto3d"}) {
      if (fs::is_directory(below, error)) return below;
    }
  }
  return std::nullopt;
}

}  // namespace

QCoro::Task<GameModeResult<DownloadedArchive>> downloadDriverArchive(
    QNetworkAccessManager& network, Vrto3dReleaseData release, QString folder,
    std::function<void(std::int64_t, std::int64_t)> progress) {
  if (!release.driverDownloadUrl || release.driverDownloadUrl->isEmpty()) {
    co_return fail(GameModeError::Kind::Refused,
                   QStringLiteral("The release has no %1").arg(QLatin1String(kDriverAssetName)));
  }
  services::DownloadCheck check;
  check.sizeBytes = release.driverSize;
  check.sha256 = release.driverSha256.value_or(QByteArray());
  check.maxBytes = kMaxDriverArchiveBytes;
  auto downloading =
      services::downloadChecked(network, QUrl(*release.driverDownloadUrl), folder,
                                QStringLiteral("vrto3d-XXXXXX.download"), check, progress);
  auto downloaded = co_await std::move(downloading);
  if (!downloaded) {
    const auto kind = downloaded.error().kind == services::DownloadError::Kind::Verification
                          ? GameModeError::Kind::Verification
                          : GameModeError::Kind::Network;
    co_return fail(kind, downloaded.error().text);
  }
  co_return *downloaded;
}

GameModeResult<void> installDriverArchive(const QString& archive, const QString& driversFolder) {
  if (driversFolder.isEmpty()) {
    return fail(GameModeError::Kind::Io, QStringLiteral("No SteamVR drivers folder"));
  }
  if (!QDir().mkpath(driversFolder)) {
    return fail(GameModeError::Kind::Io, QStringLiteral("Cannot create ") + driversFolder);
  }
  QTemporaryDir staging(QDir(driversFolder).filePath(QStringLiteral(".vrto3d-staging-XXXXXX")));
  if (!staging.isValid()) {
    return fail(GameModeError::Kind::Io,
                QStringLiteral("Cannot create a staging folder in ") + driversFolder);
  }
  const fs::path staged = to_path(staging.path());
  if (auto unpacked = confined_archive::unpack(to_path(archive), staged, kDriverLimits);
      !unpacked) {
    return fail(GameModeError::Kind::Archive, QString::fromStdString(unpacked.error().text));
  }
  const auto root = driver_root(staged);
  if (!root) {
    return fail(GameModeError::Kind::Archive,
                QStringLiteral("The archive holds no vrto3d driver folder"));
  }
  const fs::path target = to_path(driversFolder) / "vrto3d";
  const fs::path backup = staged / ".previous-vrto3d";
  std::error_code error;
  const bool had_driver = fs::exists(fs::symlink_status(target, error));
  if (had_driver) {
    fs::rename(target, backup, error);
    if (error)
      return tl::unexpected(io_error(QStringLiteral("Cannot move the old driver aside"), error));
  }
  fs::rename(*root, target, error);
  if (error) {
    std::error_code restore;
    if (had_driver) fs::rename(backup, target, restore);
    return tl::unexpected(io_error(QStringLiteral("Cannot put the new driver in place"), error));
  }
  // The staging folder, the old driver inside it, goes with `staging`.
  return {};
}

GameModeResult<void> uninstallDriver(const QString& vrto3dFolder) {
  std::error_code error;
  fs::remove_all(to_path(vrto3dFolder), error);
  if (error)
    return tl::unexpected(io_error(QStringLiteral("Cannot remove ") + vrto3dFolder, error));
  return {};
}

}  // namespace app::features::game_mode
