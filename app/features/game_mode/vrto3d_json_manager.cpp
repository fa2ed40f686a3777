#include "app/features/game_mode/vrto3d_json_manager.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <utility>

#include "app/features/game_mode/log.h"
#include "shared/common_kox/outside_json.h"
#include "shared/persistent_store/storage.h"

namespace app::features::game_mode {
namespace {

constexpr auto kFileName = "default_config.json";
// A configuration is a few kilobytes; a larger file is not one.
constexpr std::size_t kMaxConfigBytes = persistent_store::kMaxFileBytes;

GameModeResult<void> check_user_settings(const VrTo3dConfig& config) {
  int n = 0;
  for (const auto& s : config.user_settings) {
    ++n;
    const char* missing = !s.user_load_key      ? "load key"
                          : !s.user_store_key   ? "store key"
                          : !s.user_key_type    ? "key type"
                          : !s.user_depth       ? "depth"
                          : !s.user_convergence ? "convergence"
                                                : nullptr;
    if (missing != nullptr) {
      return fail(GameModeError::Kind::Format,
                  QStringLiteral("user setting %1 has no %2").arg(n).arg(QLatin1String(missing)));
    }
  }
  return {};
}

}  // namespace

Vrto3dJsonManager::Vrto3dJsonManager(Detect detect, QObject* parent)
    : QObject(parent), detect_(std::move(detect)) {
  if (!detect_) detect_ = [] { return WindowsRegistry::getSteamVrDriverInfo(); };
}

Vrto3dJsonManager& Vrto3dJsonManager::init() {
  loadVrto3dConfigPath();
  return *this;
}

void Vrto3dJsonManager::prepareFolder() {
  if (std::exchange(folder_prepared_, true)) return;
  if (auto made = createFolderIfNotExist(_vrto3dFolder); !made) {
    log()->error("Failed to create the VRto3D config folder: {}", made.error().text.toStdString());
  }
}

void Vrto3dJsonManager::loadVrto3dConfigPath() {
  const SteamVrDriverResult info = detect_();
  log()->debug("SteamVR driver info: {}", info.toString().toStdString());
  _vrto3dFolder = info.vrto3dConfigPath.value_or(QString());
  log()->debug("VRto3D config path: {}", _vrto3dFolder.toStdString());
}

GameModeResult<void> Vrto3dJsonManager::createFolderIfNotExist(const QString& folder) {
  if (folder.isEmpty()) return fail(GameModeError::Kind::Io, QStringLiteral("no folder"));
  if (QDir(folder).exists()) return {};
  if (!QDir().mkpath(folder)) {
    return fail(GameModeError::Kind::Io, QStringLiteral("cannot create ") + folder);
  }
  return {};
}

QString Vrto3dJsonManager::filePath() const {
  return QDir(_vrto3dFolder).filePath(QString::fromLatin1(kFileName));
}

std::optional<OrderedJson> Vrto3dJsonManager::readJsonFromFile() const {
  // As a settings file: a FIFO, a device or a link to one is not read, nor is an oversized file.
  const persistent_store::Storage storage{QFile::encodeName(filePath()).toStdString()};
  const auto bytes = storage.read_bytes();
  if (!bytes) return std::nullopt;
  auto json = common_kox::parse_outside_json<OrderedJson>(*bytes, kMaxConfigBytes);
  if (json.is_discarded() || !json.is_object()) return std::nullopt;
  return json;
}

GameModeResult<void> Vrto3dJsonManager::writeJsonToFile(const OrderedJson& json) const {
  if (_vrto3dFolder.isEmpty() || !QDir(_vrto3dFolder).exists()) {
    return fail(GameModeError::Kind::Io,
                QStringLiteral("the folder %1 does not exist").arg(_vrto3dFolder));
  }
  const std::string text = json.dump(4);
  QSaveFile file(filePath());
  if (!file.open(QIODevice::WriteOnly) ||
      file.write(text.data(), static_cast<qint64>(text.size())) !=
          static_cast<qint64>(text.size()) ||
      !file.commit()) {
    return fail(GameModeError::Kind::Io, file.errorString());
  }
  return {};
}

void Vrto3dJsonManager::keepUnreadableCopy() const {
  const QString path = filePath();
  if (!QFile::exists(path) || readJsonFromFile()) return;
  const QString copy = path + QStringLiteral(".bad");
  QFile::remove(copy);
  // What is no file at all (a FIFO, a device) is moved aside: copying it could wait or never end.
  const persistent_store::Storage storage{QFile::encodeName(path).toStdString()};
  const auto bytes = storage.read_bytes();
  const bool kept = bytes || !bytes.error().sets_file_aside() ? QFile::copy(path, copy)
                                                              : QFile::rename(path, copy);
  if (kept) {
    log()->error("The VRto3D config could not be read; kept a copy as {}", copy.toStdString());
  }
}

GameModeResult<VrTo3dConfig> Vrto3dJsonManager::loadCompleteConfigFromJson() const {
  return configFromJson(readJsonFromFile());
}

GameModeResult<void> Vrto3dJsonManager::saveParamsToJson(const VrTo3dConfig& config) const {
  if (auto checked = check_user_settings(config); !checked) return checked;
  OrderedJson merged = readJsonFromFile().value_or(OrderedJson::object());
  const OrderedJson given = config.toJson();
  for (const auto& [key, value] : given.items()) {
    if (!value.is_null()) merged[key] = value;
  }
  keepUnreadableCopy();
  return writeJsonToFile(reorderFillJson(merged));
}

GameModeResult<void> Vrto3dJsonManager::resetToDefaults() const {
  keepUnreadableCopy();
  return writeJsonToFile(defaultConfig());
}

GameModeResult<bool> Vrto3dJsonManager::isAutoLaunchEnabled() const {
  auto config = loadCompleteConfigFromJson();
  if (!config) return tl::unexpected(config.error());
  return config->text("launch_script") ==
         QString::fromUtf8(kAutoLaunchScript.data(), kAutoLaunchScript.size());
}

GameModeResult<void> Vrto3dJsonManager::setAutoLaunchEnabled(bool enabled) const {
  auto config = loadCompleteConfigFromJson();
  if (!config) return tl::unexpected(config.error());
  const std::optional<QString> wanted =
      enabled ? std::optional(QString::fromUtf8(kAutoLaunchScript.data(), kAutoLaunchScript.size()))
              : std::nullopt;
  if (config->text("launch_script") == wanted) return {};
  if (wanted) {
    config->set("launch_script", wanted->toStdString());
  } else {
    config->clear("launch_script");  // written as ""
  }
  return saveParamsToJson(*config);
}

GameModeResult<void> Vrto3dJsonManager::setDefaultOrvelXRSettings(
    std::int64_t displayIndex, std::int64_t openTrackPort) const {
  auto config = loadCompleteConfigFromJson();
  if (!config) return tl::unexpected(config.error());
  bool changed = false;
  if (config->integer("open_track_port") != openTrackPort) {
    config->set("open_track_port", openTrackPort);
    changed = true;
  }
  if (config->flag("use_open_track") != true) {
    config->set("use_open_track", true);
    changed = true;
  }
  if (config->integer("display_index") != displayIndex) {
    config->set("display_index", displayIndex);
    changed = true;
  }
  if (!changed) return {};
  log()->debug("Saving OrvelXR settings");
  return saveParamsToJson(*config);
}

}  // namespace app::features::game_mode
