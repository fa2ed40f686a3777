#include "app/features/game_mode/vrto3d_driver_install.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <filesystem>
#include <system_error>

#include "app/services/online_http.h"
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

QString downloadsFolder() {
  const QString folder =
      QDir(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation))
          .filePath(QStringLiteral("orvel_xr/downloads"));
  QDir().mkpath(folder);
  QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  return folder;
}

QCoro::Task<GameModeResult<DownloadedArchive>> downloadDriverArchive(
    QNetworkAccessManager& network, Vrto3dReleaseData release, QString folder,
    std::function<void(std::int64_t, std::int64_t)> progress) {
  if (!release.driverDownloadUrl || release.driverDownloadUrl->isEmpty()) {
    co_return fail(GameModeError::Kind::Refused,
                   QStringLiteral("The release has no %1").arg(QLatin1String(kDriverAssetName)));
  }
  if (release.driverSize &&
      (*release.driverSize <= 0 || *release.driverSize > kMaxDriverArchiveBytes)) {
    co_return fail(
        GameModeError::Kind::Verification,
        QStringLiteral("The driver archive is larger than %1 bytes").arg(kMaxDriverArchiveBytes));
  }
  auto file = std::make_shared<QTemporaryFile>(
      QDir(folder).filePath(QStringLiteral("vrto3d-XXXXXX.download")));
  if (!file->open()) {
    co_return fail(GameModeError::Kind::Io,
                   QStringLiteral("Cannot create a download file in %1").arg(folder));
  }
  services::online::HttpRequest request;
  request.url = QUrl(*release.driverDownloadUrl);
  request.max_bytes = release.driverSize.value_or(kMaxDriverArchiveBytes);
  request.timeout = std::chrono::minutes(5);
  request.headers.append(qMakePair(QByteArray("User-Agent"), QByteArray("orvelxr")));
  const std::int64_t expected = release.driverSize.value_or(0);
  auto answer = co_await services::online::send_to(network, request, *file,
                                                   [progress, expected](std::int64_t bytes) {
                                                     if (progress) progress(bytes, expected);
                                                   });
  if (!answer) co_return fail(GameModeError::Kind::Network, answer.error().text);
  if (answer->status != 200) {
    co_return fail(GameModeError::Kind::Network,
                   QStringLiteral("The download answered %1").arg(answer->status));
  }
  if (!file->flush()) co_return fail(GameModeError::Kind::Io, file->errorString());
  if (release.driverSize && file->size() != *release.driverSize) {
    co_return fail(GameModeError::Kind::Verification,
                   QStringLiteral("The driver archive has %1 bytes instead of %2")
                       .arg(file->size())
                       .arg(*release.driverSize));
  }
  if (release.driverSha256) {
    file->seek(0);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(file.get()) || hash.result() != *release.driverSha256) {
      co_return fail(GameModeError::Kind::Verification,
                     QStringLiteral("The driver archive does not match its SHA-256"));
    }
  }
  file->close();
  co_return DownloadedArchive{file};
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
