#pragma once
// The UI's one owner of its persisted settings: a typed accessor per key of the preferences
// store, with its default, over the shared per-user store. The display language and the web-apps
// flag are also published as properties that screens follow.

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <QCoro/QCoroTask>
#include <nlohmann/json.hpp>

#include "app/core/error.h"
#include "app/core/preferences.h"
#include "app/services/ar_server.h"
#include "app/services/gpu_backend.h"
#include "app/services/native/native_core_api.h"
#include "app/services/native/virtual_display_tables.h"
#include "shared/ar_driver_utils/imu_filter_type.h"
#include "shared/common_kox/data/immersive_asset.h"

namespace app::services {

/// A key combination as stored under "hotkey_" + action: {"identifier", "key", "modifiers",
/// "scope"}, "key" holding "keyId" (logical key) or "usageCode" (USB HID usage).
struct StoredHotkey {
  QString identifier;
  std::optional<std::int64_t> keyId;
  std::optional<std::int64_t> usageCode;
  std::optional<QStringList> modifiers;      // "alt", "capsLock", "control", "fn", "meta", "shift"
  QString scope = QStringLiteral("system");  // or "inapp"

  QString toJson() const;
};

/// Where a renderer started by an earlier run can be recognised again.
struct StoredRendererProcess {
  std::int64_t pid = 0;
  std::optional<std::int64_t> startTime;  // clock ticks after boot, as /proc/<pid>/stat has it
};

class StorageService : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString appLocale READ appLocaleCode NOTIFY appLocaleChanged)
  Q_PROPERTY(
      bool webAppsEnabled READ webAppsEnabled WRITE setWebAppsEnabled NOTIFY webAppsEnabledChanged)

 public:
  using Json = nlohmann::ordered_json;

  explicit StorageService(native::NativeCoreApi& api, QObject* parent = nullptr);

  /// Opens `store` (by default the shared per-user store) and sets both properties from it.
  /// Runs once: a second call fails.
  core::PreferencesResult<void> init(std::shared_ptr<core::Preferences> store = {});

  // ---- renderer start and GPU ----
  std::optional<StoredRendererProcess> rendererProcessId() const;
  /// None removes the key.
  void setRendererProcessId(const std::optional<StoredRendererProcess>& process);
  bool use6dof() const;
  void setUse6dof(bool on);
  bool usePassthroughMode() const;
  void setUsePassthroughMode(bool on);
  bool useHandTracking() const;
  void setUseHandTracking(bool on);
  bool useLowPowerGpu() const;
  void setUseLowPowerGpu(bool on);
  GpuBackendPreference gpuBackendPreference() const;
  void setGpuBackendPreference(GpuBackendPreference preference);
  Dx12CompilerPreference dx12CompilerPreference() const;
  void setDx12CompilerPreference(Dx12CompilerPreference preference);
  std::optional<SupportedGpuBackends> supportedGpuBackends();
  void setSupportedGpuBackends(const std::optional<SupportedGpuBackends>& backends);
  QCoro::Task<std::optional<ar_driver_utils::ImuFilterType>> getImuFilterType();
  /// None removes the key. The error text says why the filter could not be encoded or stored.
  QCoro::Task<core::Result<void>> setImuFilterType(
      std::optional<ar_driver_utils::ImuFilterType> filter);
  bool webAppsEnabled() const { return web_apps_enabled_; }
  void setWebAppsEnabled(bool on);
  std::vector<common_kox::data::ImmersiveAsset> immersiveAssets();
  void setImmersiveAssets(const std::vector<common_kox::data::ImmersiveAsset>& assets);

  // ---- devices and displays (per USB product id) ----
  std::optional<std::int64_t> getSelectedDisplayId(std::uint16_t productId) const;
  void setSelectedDisplayId(std::uint16_t productId, std::optional<std::int64_t> id);
  bool getUseNative3Dof(std::uint16_t productId) const;
  void setUseNative3Dof(std::uint16_t productId, bool on);
  bool basicModeOnly() const;
  void setBasicModeOnly(bool on);
  /// The stored composite key of the last chosen display resolution ("3840x2160-4K UHD-16:9").
  std::optional<QString> lastSelectedResolutionKey() const;
  void setLastSelectedResolutionKey(const std::optional<QString>& key);
  /// The first offered resolution whose composite key is the stored one; none when none is.
  std::optional<native::VirtualDisplayResolution> lastSelectedResolution() const;
  /// Stores the resolution's composite key; none removes it.
  void setLastSelectedResolution(const std::optional<native::VirtualDisplayResolution>& choice);
  bool shouldUseOpenXrDevice() const;
  void setShouldUseOpenXrDevice(bool on);
  bool shouldUseRemoteDevice() const;
  void setShouldUseRemoteDevice(bool on);

  // ---- shell and one-time notices ----
  bool isFirstTime() const;
  void setIsFirstTime(bool on);
  /// The stored language code, or none (the system language is followed).
  std::optional<QString> appLocale() const;
  /// The locale property's value: the code, or "" for none.
  QString appLocaleCode() const { return app_locale_.value_or(QString()); }
  /// None (or "") removes the key; the property follows once the write is done.
  void setAppLocale(const std::optional<QString>& languageCode);
  bool isLogged(const QString& marker) const;
  void setLogged(const QString& marker);
  bool canShowTooltip(const QString& id) const;
  void setCanShowTooltip(const QString& id, bool show);
  bool canShowInfoDialog(const QString& id) const;
  void setShowInfoDialog(const QString& id);
  bool hasSeenHotkeyOnboarding() const;
  void setHasSeenHotkeyOnboarding(bool on);
  /// `action` is the action's name ("backToRiRidid", …); none removes the key.
  void setHotKey(const QString& action, const std::optional<StoredHotkey>& hotKey);

  // ---- game mode ----
  NetworkProtocolConfig steamVRConfig();
  void setSteamVRConfig(const NetworkProtocolConfig& config);
  NetworkProtocolConfig openTrackConfig();
  void setOpenTrackConfig(const NetworkProtocolConfig& config);
  NetworkProtocolConfig webSocketHandlerConfig();
  void setWebSocketHandlerConfig(const NetworkProtocolConfig& config);
  MouseEventHandlerConfig mouseEventHandlerConfig();
  void setMouseEventHandlerConfig(const MouseEventHandlerConfig& config);
  bool isSteamVRConfigChecked() const;
  void setIsSteamVRConfigChecked(bool on);
  std::optional<QString> githubReleases() const;
  void setGithubReleases(const std::optional<QString>& text);
  std::optional<QString> githubEtag() const;
  void setGithubEtag(const std::optional<QString>& text);

  // ---- VR video ----
  /// The stored state of `key` when it is a JSON object.
  std::optional<Json> getVrVideoState(const QString& key) const;
  /// Every stored state by key, read and unsealed once (for a whole list of videos).
  Json vrVideoStates() const;
  /// Merges into the stored state: a position or duration not given keeps the stored one.
  void saveVrVideoState(const QString& key, std::int64_t coverage,
                        std::optional<std::int64_t> durationMs, std::int64_t stereo,
                        std::optional<std::int64_t> positionMs = {},
                        const std::optional<QString>& title = {},
                        const std::optional<QString>& thumbnailUrl = {},
                        const std::optional<QString>& streamUrl = {});
  QStringList vrVideoRecentList() const;
  void addVrVideoRecent(const QString& key);
  std::vector<Json> vrVideoSavedUrls() const;
  void saveVrVideoUrl(const QString& url, const QString& title, std::int64_t stereo,
                      std::int64_t coverage);
  void removeVrVideoSavedUrl(const QString& url);
  std::vector<Json> vrVideoRemoteServers() const;
  void saveVrVideoRemoteServer(const Json& server);
  void removeVrVideoRemoteServer(const Json& id);
  QStringList vrVideoFolders() const;
  void addVrVideoFolder(const QString& path);
  double vrVideoLobbyDistance() const;
  void setVrVideoLobbyDistance(double distance);
  double vrVideoLobbyFov() const;
  void setVrVideoLobbyFov(double degrees);
  bool vrVideoInvertYaw() const;
  void setVrVideoInvertYaw(bool on);
  bool vrVideoInvertPitch() const;
  void setVrVideoInvertPitch(bool on);
  bool vrVideoSwapAxes() const;
  void setVrVideoSwapAxes(bool on);
  bool vrVideoPrefer3dLobby() const;
  void setVrVideoPrefer3dLobby(bool on);
  void vrVideoLastPath(const QString& key);
  void vrVideoLastStereo(std::int64_t stereo);
  void vrVideoLastCoverage(std::int64_t coverage);

  /// The store itself, for the few keys other parts keep through their own accessors.
  core::Preferences& preferences() const;

 Q_SIGNALS:
  void appLocaleChanged();
  void webAppsEnabledChanged();

 private:
  bool flag(const QString& key, bool fallback) const;
  void setOptionalText(const QString& key, const std::optional<QString>& text);
  NetworkProtocolConfig endpoint(const QString& key);
  /// Logs a stored text that could not be converted and removes its key.
  void dropBroken(const QString& key, const QString& error);

  native::NativeCoreApi& api_;
  std::shared_ptr<core::Preferences> storage_;
  std::optional<QString> app_locale_;
  bool web_apps_enabled_ = true;
};

}  // namespace app::services
