#include "app/features/game_mode/steam_vr_driver_info.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <nlohmann/json.hpp>

#include "app/features/game_mode/log.h"
#include "shared/common_kox/outside_json.h"
#include "shared/persistent_store/storage.h"

namespace app::features::game_mode {
namespace {

QString join(std::initializer_list<QString> parts) {
  QString path;
  for (const auto& part : parts) {
    path = path.isEmpty() ? part : QDir(path).filePath(part);
  }
  return path;
}

QString text_or_null(const std::optional<QString>& text) {
  return text ? *text : QStringLiteral("null");
}

// The driver files are small; anything larger is not the version file.
constexpr std::size_t kMaxVersionFileBytes = 1 << 20;

}  // namespace

QString SteamVrDriverResult::toString() const {
  return QStringLiteral(
             "SteamVrDriverResult(steamvrDriverPath: %1, vrto3dPath: %2, vrto3dVersion: %3, "
             "vrto3dConfigPath: %4)")
      .arg(text_or_null(steamvrDriverPath), text_or_null(vrto3dPath),
           vrto3dVersion ? vrto3dVersion->toString() : QStringLiteral("null"),
           text_or_null(vrto3dConfigPath));
}

SteamSearchRoots SteamSearchRoots::fromSystem() {
  return {QDir::homePath(), QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)};
}

std::optional<QString> WindowsRegistry::_getSteamInstallPath(const SteamSearchRoots& roots) {
  if (roots.home.isEmpty()) return std::nullopt;
  for (const auto* candidate : {".local/share/Steam", ".steam/steam", ".steam/root",
                                ".var/app/com.valvesoftware.Steam/.local/share/Steam"}) {
    const QString root = QDir(roots.home).filePath(QString::fromLatin1(candidate));
    if (QFileInfo(QDir(root).filePath(QStringLiteral("steamapps"))).isDir()) {
      const QString canonical = QFileInfo(root).canonicalFilePath();
      if (!canonical.isEmpty()) return canonical;
    }
  }
  return std::nullopt;
}

std::optional<SemanticVersion> WindowsRegistry::_getVrto3dVersion(const QString& vrto3dFolder) {
  const QString path = join({vrto3dFolder, QStringLiteral("resources"), QStringLiteral("settings"),
                             QStringLiteral("default.vrsettings")});
  QFile file(path);
  if (!file.exists()) return std::nullopt;
  auto error = [](const QString& why) {
    log()->error("Error getting VRto3D version: {}", why.toStdString());
    return std::nullopt;
  };
  // As a settings file: a FIFO, a device or a link to one is not read, nor is an oversized file.
  const persistent_store::Storage storage{QFile::encodeName(path).toStdString()};
  const auto bytes = storage.read_bytes();
  if (!bytes) return error(QString::fromStdString(bytes.error().text));
  if (bytes->size() > kMaxVersionFileBytes) return error(QStringLiteral("version file too large"));
  const auto json = common_kox::parse_outside_json(*bytes, kMaxVersionFileBytes);
  if (json.is_discarded() || !json.is_object()) return error(QStringLiteral("not a JSON object"));
  const auto driver = json.find("driver_vrto3d");
  if (driver == json.end() || !driver->is_object()) {
    return error(QStringLiteral("no \"driver_vrto3d\" object"));
  }
  const auto number = driver->find("version_number");
  if (number == driver->end()) return std::nullopt;
  if (!number->is_string()) return error(QStringLiteral("\"version_number\" is not a text"));
  QString text = QString::fromStdString(number->get<std::string>());
  if (text.isEmpty()) return std::nullopt;
  text = text.toLower().remove(QLatin1Char('v')).trimmed();
  log()->debug("VRto3D version: {}", text.toStdString());
  auto version = SemanticVersion::parse(text);
  if (!version) return error(QStringLiteral("not a version: ") + text);
  return version;
}

QString WindowsRegistry::_getVrto3dOldConfigPath(const SteamSearchRoots& roots) {
  return join({roots.documents, QStringLiteral("My Games"), QStringLiteral("vrto3d")});
}

std::optional<QString> WindowsRegistry::_getVrto3dNewConfigPath(const SteamSearchRoots& roots) {
  const auto steam = _getSteamInstallPath(roots);
  if (!steam) return std::nullopt;
  return join({*steam, QStringLiteral("config"), QStringLiteral("vrto3d")});
}

SteamVrDriverResult WindowsRegistry::getSteamVrDriverInfo(const SteamSearchRoots& roots) {
  const QString fallback = _getVrto3dOldConfigPath(roots);
  const auto steam = _getSteamInstallPath(roots);
  if (!steam) return SteamVrDriverResult::withConfigPath(fallback);
  SteamVrDriverResult result;
  result.steamvrDriverPath = join({*steam, QStringLiteral("steamapps"), QStringLiteral("common"),
                                   QStringLiteral("SteamVR"), QStringLiteral("drivers")});
  const QString driver = join({*result.steamvrDriverPath, QStringLiteral("vrto3d")});
  if (QFileInfo(driver).isDir()) {
    result.vrto3dPath = driver;
    result.vrto3dVersion = _getVrto3dVersion(driver);
  }
  result.vrto3dConfigPath = fallback;
  // The driver's version alone decides: from major 4 on it keeps its file below Steam.
  if (result.vrto3dVersion && result.vrto3dVersion->major > 3) {
    result.vrto3dConfigPath = join({*steam, QStringLiteral("config"), QStringLiteral("vrto3d")});
  }
  return result;
}

}  // namespace app::features::game_mode
