#pragma once
// The game-mode screen's state: the four pose handlers with their stored endpoints, the VRto3D
// driver's state with its install, update and removal, the driver's auto-launch of the app, and
// the starts that lead to the connection screen.

#include <QtQml/qqmlregistration.h>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

#include <QCoro/QCoroTask>

#include "app/core/dialogs/presenters.h"
#include "app/features/game_mode/game_mode_connection_controller.h"
#include "app/features/game_mode/vrto3d_driver_install.h"
#include "app/features/game_mode/vrto3d_json_manager.h"
#include "app/features/game_mode/vrto3d_releases.h"
#include "app/services/storage_service.h"

namespace app::features::game_mode {

inline constexpr auto kConnectionPage = "features/game_mode/GameModeConnectionView.qml";
inline constexpr auto kConfigEditorPage = "features/game_mode/VrTo3dConfigManager.qml";
inline constexpr auto kMonitorSelectionPage = "features/virtual_displays/MonitorSelectionView.qml";

/// What the game-mode screen reaches outside itself.
struct GamingModeLinks {
  services::StorageService* storage = nullptr;
  Vrto3dJsonManager* json = nullptr;
  std::function<SteamVrDriverResult()> detect;
  std::function<QCoro::Task<GameModeResult<Vrto3dReleases>>(bool withProgress)> releases;
  std::function<QCoro::Task<GameModeResult<DownloadedArchive>>(
      Vrto3dReleaseData, std::function<void(std::int64_t, std::int64_t)>)>
      download;
  /// The 1-based position of the glasses' display in the fresh monitor list, or none.
  std::function<QCoro::Task<std::optional<int>>(services::native::ArDevice)> displayIndex;
  /// Pushes a page and completes with what it closes with.
  std::function<QCoro::Task<QVariant>(QString page, QVariantMap properties)> push;
  std::function<void(const QString&)> presentError;
  std::function<void(const QString&)> presentSuccess;
  std::function<void(core::dialogs::InformationalDialog)> presentInformationalDialog;
  std::function<void(const QString&)> openFolder;
  /// Runs a program with its arguments (no shell) and logs what it printed.
  std::function<void(const QStringList&)> run;
  std::function<void(std::function<void()>)> afterFrame;
  bool supportsSteamVR = true;
};

class GamingModeController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QVariant device READ device WRITE setDevice NOTIFY changed)
  Q_PROPERTY(QString deviceName READ deviceName NOTIFY changed)
  Q_PROPERTY(
      QVariantMap queryParameters READ queryParameters WRITE setQueryParameters NOTIFY changed)
  Q_PROPERTY(bool supportsSteamVR READ supportsSteamVR CONSTANT)
  Q_PROPERTY(QString steamVrSubtitle READ steamVrSubtitle NOTIFY changed)
  Q_PROPERTY(QString openTrackSubtitle READ openTrackSubtitle NOTIFY changed)
  Q_PROPERTY(QString webXrSubtitle READ webXrSubtitle NOTIFY changed)
  Q_PROPERTY(QString sensitivityText READ sensitivityText NOTIFY changed)
  Q_PROPERTY(QVariantMap openTrackConfig READ openTrackConfig NOTIFY changed)
  Q_PROPERTY(QVariantMap webSocketConfig READ webSocketConfig NOTIFY changed)
  Q_PROPERTY(QVariantMap mouseConfig READ mouseConfig NOTIFY changed)
  Q_PROPERTY(bool hasSteam READ hasSteam NOTIFY changed)
  Q_PROPERTY(bool driverFolderExists READ driverFolderExists NOTIFY changed)
  Q_PROPERTY(QString driverVersion READ driverVersion NOTIFY changed)
  Q_PROPERTY(bool expanded READ expanded NOTIFY changed)
  Q_PROPERTY(bool autoLaunch READ autoLaunch NOTIFY changed)
  /// The download dialog's choices: [{title, subtitle, fileName}], empty while none is offered.
  Q_PROPERTY(QVariantList downloadChoices READ downloadChoices NOTIFY downloadChanged)
  Q_PROPERTY(bool downloading READ downloading NOTIFY downloadChanged)
  Q_PROPERTY(double downloadProgress READ downloadProgress NOTIFY downloadChanged)
  Q_PROPERTY(QString downloadError READ downloadError NOTIFY downloadChanged)

 public:
  explicit GamingModeController(QObject* parent = nullptr);
  explicit GamingModeController(GamingModeLinks links, QObject* parent = nullptr);

  QVariant device() const { return QVariant::fromValue(device_); }
  QString deviceName() const { return QString::fromStdString(device_.name); }
  void setDevice(const QVariant& device);
  QVariantMap queryParameters() const { return query_; }
  void setQueryParameters(const QVariantMap& query) { query_ = query; }
  bool supportsSteamVR() const { return links_.supportsSteamVR; }
  QString steamVrSubtitle() const;
  QString openTrackSubtitle() const;
  QString webXrSubtitle() const;
  QString sensitivityText() const;
  QVariantMap openTrackConfig() const;
  QVariantMap webSocketConfig() const;
  QVariantMap mouseConfig() const;
  bool hasSteam() const { return driver_ && driver_->steamvrDriverPath.has_value(); }
  bool driverFolderExists() const { return driver_ && driver_->vrto3dPath.has_value(); }
  QString driverVersion() const;
  bool expanded() const { return expanded_; }
  bool autoLaunch() const { return auto_launch_; }
  QVariantList downloadChoices() const;
  bool downloading() const { return downloading_; }
  double downloadProgress() const { return download_progress_; }
  QString downloadError() const { return download_error_; }
  const std::optional<SteamVrDriverResult>& driverInfo() const { return driver_; }

  /// The screen opened: detection and update check, then after the first frame the start the
  /// link asked for.
  Q_INVOKABLE void open();
  QCoro::Task<void> _loadSteamVRDriverInfoAndCheckForUpdate();
  void _loadSteamVrDriverInfo();
  QCoro::Task<void> _checkForSteamVRDriverUpdate(bool showUi);
  QCoro::Task<void> _installSteamVRDriver(std::optional<Vrto3dReleases> releases = std::nullopt);
  void _uninstallSteamVRDriver();
  QCoro::Task<void> _startSteamVR();
  void _startWebXR();

  Q_INVOKABLE void startSteamVR() { _startSteamVR(); }
  Q_INVOKABLE void startWebXR() { _startWebXR(); }
  Q_INVOKABLE void startMouseHandler();
  Q_INVOKABLE void startOpenTrack();
  Q_INVOKABLE void editSteamVR() { _editSteamVRConfig(); }
  QCoro::Task<void> _editSteamVRConfig();
  /// The editors' saves, given the forms' texts as typed: a valid form becomes the record that
  /// replaces the stored one (`endpointFromForm`, `mouseConfigFromForm`); false for any other.
  Q_INVOKABLE bool saveSteamVR(const QString& host, const QString& port);
  Q_INVOKABLE bool saveOpenTrack(const QString& host, const QString& port);
  Q_INVOKABLE bool saveWebSocket(const QString& host, const QString& port);
  Q_INVOKABLE bool saveMouse(const QString& sensitivity, bool invert);
  /// The endpoint editor's check on Save: {"host": message or "", "port": message or ""}.
  Q_INVOKABLE QVariantMap endpointErrors(const QString& host, const QString& port) const;
  /// The mouse dialog's check: the message, or "".
  Q_INVOKABLE QString sensitivityError(const QString& text) const;
  Q_INVOKABLE void toggleDriverArea();
  Q_INVOKABLE void toggleAutoLaunch();
  Q_INVOKABLE void openDriversFolder();
  Q_INVOKABLE void uninstallDriver() { _uninstallSteamVRDriver(); }
  Q_INVOKABLE void checkUpdate() { _checkForSteamVRDriverUpdate(true); }
  Q_INVOKABLE void installDriver() { _installSteamVRDriver(); }
  /// The download dialog: the user's choice, or none (cancel).
  Q_INVOKABLE void chooseDownload(int index);
  Q_INVOKABLE void cancelDownload();
  Q_INVOKABLE void launchSteamVrApp();

 Q_SIGNALS:
  void changed();
  void downloadChanged();

 private:
  void refreshAutoLaunch();
  QCoro::Task<void> navigateToConnection(PoseHandler handler);
  QCoro::Task<void> downloadAndInstall(Vrto3dReleaseData release);

  GamingModeLinks links_;
  services::native::ArDevice device_;
  QVariantMap query_;
  services::NetworkProtocolConfig steam_vr_;
  services::NetworkProtocolConfig open_track_;
  services::NetworkProtocolConfig web_socket_;
  services::MouseEventHandlerConfig mouse_;
  std::optional<SteamVrDriverResult> driver_;
  bool expanded_ = false;
  bool toggled_by_user_ = false;
  bool auto_launch_ = false;
  bool opened_ = false;
  std::vector<Vrto3dReleaseData> choices_;
  bool downloading_ = false;
  double download_progress_ = 0;
  QString download_error_;
};

}  // namespace app::features::game_mode
