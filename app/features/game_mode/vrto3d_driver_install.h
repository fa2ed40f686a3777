#pragma once
// Downloading, installing and removing the VRto3D driver below SteamVR's drivers folder. The
// archive is checked against the size and SHA-256 its release gives, unpacked through the
// shared confined extractor into a staging folder beside the driver, and swapped in only once
// all of it is there, so a failed or cancelled update keeps the driver that was installed.

#include <QNetworkAccessManager>
#include <QString>
#include <QTemporaryFile>

#include <cstdint>
#include <functional>
#include <memory>

#include <QCoro/QCoroTask>

#include "app/features/game_mode/game_mode_error.h"
#include "app/features/game_mode/vrto3d_releases.h"
#include "app/services/checked_download.h"

namespace app::features::game_mode {

/// A downloaded and checked archive; the file goes when the last copy does.
using DownloadedArchive = services::DownloadedFile;

/// Downloads the release's driver archive into a fresh file of `folder` (never one already
/// there), bounded by the release's size and kMaxDriverArchiveBytes, and checks it.
/// `progress` hears (bytes so far, bytes expected or 0).
QCoro::Task<GameModeResult<DownloadedArchive>> downloadDriverArchive(
    QNetworkAccessManager& network, Vrto3dReleaseData release, QString folder,
    std::function<void(std::int64_t, std::int64_t)> progress = {});

/// Unpacks `archive` and makes its driver folder `driversFolder`/vrto3d, replacing the one there
/// only after the unpack succeeded. The driver folder is "vrto3d" at the archive's top or below
/// its one top folder ("vrto3d-linux64/drivers/vrto3d").
GameModeResult<void> installDriverArchive(const QString& archive, const QString& driversFolder);

/// Removes the driver folder with everything in it (links are removed, not followed).
GameModeResult<void> uninstallDriver(const QString& vrto3dFolder);

}  // namespace app::features::game_mode
