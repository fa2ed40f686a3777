#pragma once
// Where Steam, the SteamVR drivers folder and the VRto3D driver are for this user, which driver
// version is installed, and where the driver keeps its configuration. On Linux Steam has no
// registry: its root is the first of the usual installation folders that holds "steamapps".

#include <QString>

#include <optional>

#include "app/features/game_mode/semantic_version.h"

namespace app::features::game_mode {

struct SteamVrDriverResult {
  std::optional<QString> steamvrDriverPath;  // set whenever Steam was found
  std::optional<QString> vrto3dPath;         // set only when the folder exists
  std::optional<SemanticVersion> vrto3dVersion;
  std::optional<QString> vrto3dConfigPath;

  static SteamVrDriverResult withConfigPath(QString path) {
    SteamVrDriverResult result;
    result.vrto3dConfigPath = std::move(path);
    return result;
  }
  /// "SteamVrDriverResult(steamvrDriverPath: …, vrto3dPath: …, vrto3dVersion: …,
  /// vrto3dConfigPath: …)" with "null" for what is absent.
  QString toString() const;
  bool operator==(const SteamVrDriverResult&) const = default;
};

/// The folders the search starts from; tests point them at prepared trees.
struct SteamSearchRoots {
  QString home;
  QString documents;

  /// The user's home and documents folders.
  static SteamSearchRoots fromSystem();
};

/// The driver detection (its name is the one the rest of the game mode knows it by).
struct WindowsRegistry {
  static SteamVrDriverResult getSteamVrDriverInfo(
      const SteamSearchRoots& roots = SteamSearchRoots::fromSystem());

  /// The Steam root, canonical, or none.
  static std::optional<QString> _getSteamInstallPath(const SteamSearchRoots& roots);
  static std::optional<SemanticVersion> _getVrto3dVersion(const QString& vrto3dFolder);
  static QString _getVrto3dOldConfigPath(const SteamSearchRoots& roots);
  static std::optional<QString> _getVrto3dNewConfigPath(const SteamSearchRoots& roots);
};

}  // namespace app::features::game_mode
