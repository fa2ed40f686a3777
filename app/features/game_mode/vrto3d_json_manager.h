#pragma once
// The app's reader and writer of the VRto3D driver's "default_config.json": it follows the
// configuration folder of the installed driver, reads the file with every missing key filled
// from the defaults, merges settings back while keeping what the file holds, and switches the
// driver's auto-launch of the app and the values the game mode needs before SteamVR starts.

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

#include "app/features/game_mode/steam_vr_driver_info.h"
#include "app/features/game_mode/vrto3d_config.h"

namespace app::features::game_mode {

class Vrto3dJsonManager : public QObject {
  Q_OBJECT

 public:
  using Detect = std::function<SteamVrDriverResult()>;

  /// `detect` finds the driver (the system's folders when empty).
  explicit Vrto3dJsonManager(Detect detect = {}, QObject* parent = nullptr);

  /// Finds the configuration folder; nothing is created before game mode needs it.
  Vrto3dJsonManager& init();
  /// Creates the configuration folder when missing, once: when game mode first needs it.
  void prepareFolder();
  void loadVrto3dConfigPath();
  static GameModeResult<void> createFolderIfNotExist(const QString& folder);
  QString folder() const { return _vrto3dFolder; }
  QString filePath() const;

  /// The file's object; none when it is missing, unreadable or no JSON object.
  std::optional<OrderedJson> readJsonFromFile() const;
  /// Pretty-printed with four blanks, no final line break, replacing the file atomically.
  GameModeResult<void> writeJsonToFile(const OrderedJson& json) const;

  GameModeResult<VrTo3dConfig> loadCompleteConfigFromJson() const;
  /// Merges the configuration's non-null values into the file. Every user setting must name
  /// its keys, kind, depth and convergence: the driver cannot load a profile with a null.
  GameModeResult<void> saveParamsToJson(const VrTo3dConfig& config) const;
  GameModeResult<void> resetToDefaults() const;

  GameModeResult<bool> isAutoLaunchEnabled() const;
  GameModeResult<void> setAutoLaunchEnabled(bool enabled) const;
  /// Points the driver at the display and the OpenTrack port; writes only when one changed.
  GameModeResult<void> setDefaultOrvelXRSettings(std::int64_t displayIndex,
                                                 std::int64_t openTrackPort) const;

 private:
  /// Keeps a copy of a file that is there but cannot be read, before it is replaced.
  void keepUnreadableCopy() const;

  Detect detect_;
  QString _vrto3dFolder;
  bool folder_prepared_ = false;
};

}  // namespace app::features::game_mode
