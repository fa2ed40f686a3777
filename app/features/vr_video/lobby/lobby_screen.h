#pragma once
// The VR video lobby's screen as QML sees it: it owns the lobby state, the playback, the glasses
// link and the dialogs' state, and hands the wings, the stage, the remote panel and the player
// their values and actions. QML only lays them out.

#include <QtQmlIntegration/qqmlintegration.h>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

#include "app/features/vr_video/lobby/glasses_link.h"
#include "app/features/vr_video/lobby/head_pose_holder.h"
#include "app/features/vr_video/lobby/lobby_playback.h"
#include "app/features/vr_video/lobby/lobby_state.h"
#include "app/features/vr_video/lobby/open_url_dialog_model.h"
#include "app/features/vr_video/remote/remote_browser_model.h"
#include "app/features/vr_video/remote/remote_server_dialog_state.h"

namespace app::features::vr_video::lobby {

/// What the screen takes of the program; `fromLocator` gives the app's.
struct LobbyScreenLinks {
  services::StorageService* storage = nullptr;
  /// None: the lobby runs with mouse and keyboard only.
  std::shared_ptr<services::GlassesRenderer> renderer;
  PlaybackLinks playback = PlaybackLinks::app();
  VrVideoLobbyState::ClientMaker makeClient;
  remote::RemoteServerDialogState::Authenticate authenticate;
  /// The library's thumbnail cache; empty: the app's.
  QString supportFolder;
  quint16 posePort = kLobbyPosePort;

  static LobbyScreenLinks fromLocator();
};

class VrVideoLobbyScreen : public QObject, public QQmlParserStatus {
  Q_OBJECT
  QML_ELEMENT
  Q_INTERFACES(QQmlParserStatus)
  // Set by the view before the screen starts.
  Q_PROPERTY(QVariant device READ device WRITE setDevice NOTIFY changed)
  Q_PROPERTY(bool startFullScreen MEMBER startFullScreen_ NOTIFY changed)
  Q_PROPERTY(bool spatialMode READ spatialMode WRITE setSpatialMode NOTIFY changed)

  Q_PROPERTY(bool ready READ ready NOTIFY changed)
  Q_PROPERTY(bool playing READ playing NOTIFY changed)
  Q_PROPERTY(bool fullScreen READ fullScreen NOTIFY changed)
  Q_PROPERTY(QString filter READ filter NOTIFY changed)
  Q_PROPERTY(QString selectedFolder READ selectedFolder NOTIFY changed)
  Q_PROPERTY(QStringList folders READ folders NOTIFY changed)
  Q_PROPERTY(bool scanning READ scanning NOTIFY changed)
  Q_PROPERTY(bool settingsOpen READ settingsOpen NOTIFY changed)
  Q_PROPERTY(QString heading READ heading NOTIFY changed)
  Q_PROPERTY(QString headerSubtitle READ headerSubtitle NOTIFY changed)
  Q_PROPERTY(QVariantList entries READ entries NOTIFY changed)
  Q_PROPERTY(QString selectedId READ selectedId NOTIFY changed)
  Q_PROPERTY(QVariant selectedEntry READ selectedEntry NOTIFY changed)
  Q_PROPERTY(QString searchText READ searchText NOTIFY changed)
  Q_PROPERTY(int selectedStereo READ selectedStereo NOTIFY changed)
  Q_PROPERTY(int selectedCoverage READ selectedCoverage NOTIFY changed)
  Q_PROPERTY(bool theaterMode READ theaterMode NOTIFY changed)
  Q_PROPERTY(double theaterBrightness READ theaterBrightness NOTIFY changed)
  Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
  Q_PROPERTY(QString statusColor READ statusColor NOTIFY changed)
  Q_PROPERTY(bool glassesConnected READ glassesConnected NOTIFY changed)
  Q_PROPERTY(bool calibrated READ calibrated NOTIFY changed)
  Q_PROPERTY(bool hasImu READ hasImu NOTIFY changed)
  Q_PROPERTY(bool calibrating READ calibrating NOTIFY changed)
  Q_PROPERTY(double calibrationProgress READ calibrationProgress NOTIFY changed)
  Q_PROPERTY(double fov READ fov NOTIFY changed)
  Q_PROPERTY(double distance READ distance NOTIFY changed)
  Q_PROPERTY(bool swapAxes READ swapAxes NOTIFY changed)
  Q_PROPERTY(bool invertPitch READ invertPitch NOTIFY changed)
  Q_PROPERTY(bool invertYaw READ invertYaw NOTIFY changed)
  Q_PROPERTY(QVariantList servers READ servers NOTIFY changed)
  Q_PROPERTY(QString selectedServerId READ selectedServerId NOTIFY changed)
  Q_PROPERTY(bool remoteBrowserShown READ remoteBrowserShown NOTIFY changed)
  Q_PROPERTY(QString playerTitle READ playerTitle NOTIFY changed)
  Q_PROPERTY(bool remotePlaying READ remotePlaying NOTIFY changed)
  Q_PROPERTY(QString qualityLabel READ qualityLabel NOTIFY changed)
  /// The file picker's filter: the library's video files.
  Q_PROPERTY(QStringList videoFileFilters READ videoFileFilters CONSTANT)
  Q_PROPERTY(app::features::vr_video::Vr360PlayerController* controller READ controller CONSTANT)
  Q_PROPERTY(app::features::vr_video::lobby::VrLobbyHeadPoseHolder* headPose READ headPose CONSTANT)
  Q_PROPERTY(app::features::vr_video::remote::RemoteBrowserModel* browser READ browser CONSTANT)
  Q_PROPERTY(app::features::vr_video::lobby::OpenUrlDialogModel* openUrlDialog READ openUrlDialog
                 NOTIFY dialogsChanged)
  Q_PROPERTY(app::features::vr_video::remote::RemoteServerDialogState* serverDialog READ
                 serverDialog NOTIFY dialogsChanged)

 public:
  /// For QML: the locator's services, taken once the object is complete.
  explicit VrVideoLobbyScreen(QObject* parent = nullptr);
  /// Starts at once with these links (tests).
  VrVideoLobbyScreen(LobbyScreenLinks links, services::native::ArDevice device, bool spatialMode,
                     bool startFullScreen, QObject* parent = nullptr);
  /// Saves the progress when playing, leaves full screen, then stops the renderer.
  ~VrVideoLobbyScreen() override;

  void classBegin() override {}
  void componentComplete() override;

  QVariant device() const { return QVariant::fromValue(device_); }
  void setDevice(const QVariant& device);
  bool spatialMode() const { return spatialMode_; }
  void setSpatialMode(bool on);

  bool ready() const { return state_ != nullptr; }
  bool playing() const { return playback_ && playback_->playing(); }
  bool fullScreen() const { return playback_ ? playback_->fullScreen() : startFullScreen_; }
  QString filter() const;
  QString selectedFolder() const;
  QStringList folders() const;
  bool scanning() const { return state_ && state_->scanning(); }
  bool settingsOpen() const { return state_ && state_->settingsOpen(); }
  QString heading() const;
  QString headerSubtitle() const;
  /// The rows of the current filter; none while the player is shown.
  QVariantList entries() const;
  QString selectedId() const;
  QVariant selectedEntry() const;
  QString searchText() const { return searchText_; }
  int selectedStereo() const;
  int selectedCoverage() const;
  bool theaterMode() const { return playback_ && playback_->theaterMode(); }
  double theaterBrightness() const { return playback_ ? playback_->theaterBrightness() : 0.45; }
  QString statusText() const;
  QString statusColor() const;
  // The virtual device is connected while the lobby shows it, has no IMU and never drifts.
  bool glassesConnected() const {
    return !hasImu() || (links_.renderer && links_.renderer->isConnected());
  }
  bool calibrated() const { return !hasImu() || (link_ && link_->tracking().calibrated()); }
  bool hasImu() const { return !isVirtualDevice(device_); }
  bool calibrating() const { return link_ && link_->tracking().calibrating(); }
  double calibrationProgress() const;
  double fov() const { return state_ ? state_->lobbyFov() : 82; }
  double distance() const { return state_ ? state_->lobbyDistance() : 1.1; }
  bool swapAxes() const { return state_ && state_->swapAxes(); }
  bool invertPitch() const { return state_ && state_->invertPitch(); }
  bool invertYaw() const { return state_ && state_->invertYaw(); }
  /// {id, name} per saved server, in stored order.
  QVariantList servers() const;
  QString selectedServerId() const;
  /// The remote panel has a server to browse (else it shows the notice).
  bool remoteBrowserShown() const;
  QString playerTitle() const;
  bool remotePlaying() const { return playback_ && playback_->currentRemoteNode().has_value(); }
  QString qualityLabel() const;
  static QStringList videoFileFilters();
  Vr360PlayerController* controller() { return playback_ ? &playback_->controller() : nullptr; }
  VrLobbyHeadPoseHolder* headPose() { return &headPose_; }
  remote::RemoteBrowserModel* browser() { return &browser_; }
  OpenUrlDialogModel* openUrlDialog() { return openUrl_.get(); }
  remote::RemoteServerDialogState* serverDialog() { return serverDialog_.get(); }

  VrVideoLobbyState* state() { return state_.get(); }
  VrVideoLobbyPlayback* playback() { return playback_.get(); }
  LobbyGlassesLink* link() { return link_.get(); }
  /// The watched fraction of a server's video: the saved progress, else the server's.
  double progressFor(const remote::RemoteMediaNode& node) const;

  // The left wing.
  Q_INVOKABLE void chooseFilter(const QString& filter);
  Q_INVOKABLE void chooseFolder(const QString& folder);
  /// A folder from the folder dialog (a local file URL or a path).
  Q_INVOKABLE void addFolder(const QVariant& folder);
  Q_INVOKABLE void refresh();
  Q_INVOKABLE void openSettings();
  Q_INVOKABLE void toggleFullScreen();
  /// A file from the file picker (a local file URL or a path).
  Q_INVOKABLE void playFile(const QVariant& file);
  Q_INVOKABLE void showOpenUrlDialog();
  Q_INVOKABLE void closeOpenUrlDialog();
  // The centre and right wings.
  Q_INVOKABLE void setSearchText(const QString& text);
  Q_INVOKABLE void selectEntry(const QVariant& entry);
  Q_INVOKABLE void playEntry(const QVariant& entry);
  Q_INVOKABLE void setSelectedStereo(int stereo);
  Q_INVOKABLE void setSelectedCoverage(int coverage);
  Q_INVOKABLE void setTheaterMode(bool on);
  Q_INVOKABLE void playSelected();
  // The remote panel.
  Q_INVOKABLE void selectServer(const QString& id);
  Q_INVOKABLE void showServerDialog();
  Q_INVOKABLE void closeServerDialog();
  // The settings panel.
  Q_INVOKABLE void startCalibration();
  Q_INVOKABLE void stopCalibration();
  Q_INVOKABLE void resetCalibration();
  Q_INVOKABLE void setFov(double value);
  Q_INVOKABLE void setDistance(double value);
  Q_INVOKABLE void setSwapAxes(bool on);
  Q_INVOKABLE void setInvertPitch(bool on);
  Q_INVOKABLE void setInvertYaw(bool on);
  Q_INVOKABLE void recenter();
  /// Mouse look on the spatial lobby's background, in logical pixels.
  Q_INVOKABLE void drag(double dx, double dy);
  // The player.
  Q_INVOKABLE void exitPlayer();
  Q_INVOKABLE void saveProgress();
  Q_INVOKABLE void selectQuality(const QString& label);
  Q_INVOKABLE void toggleTheater();
  Q_INVOKABLE void setTheaterBrightness(double value);
  /// A key press; true when it did something.
  Q_INVOKABLE bool handleKey(int key, bool autoRepeat, bool textFieldFocused);

 Q_SIGNALS:
  void changed();
  void dialogsChanged();

 private:
  void start();
  void onChanged();
  void syncBrowser();
  void syncAxes();
  const VrLobbyEntry* entryFor(const QVariant& entry) const;

  LobbyScreenLinks links_;
  services::native::ArDevice device_;
  bool startFullScreen_ = false;
  bool spatialMode_ = false;
  QString searchText_;
  VrLobbyHeadPoseHolder headPose_;
  remote::RemoteBrowserModel browser_;
  std::unique_ptr<VrVideoLobbyState> state_;
  std::unique_ptr<VrVideoLobbyPlayback> playback_;
  std::unique_ptr<LobbyGlassesLink> link_;
  std::unique_ptr<OpenUrlDialogModel> openUrl_;
  std::unique_ptr<remote::RemoteServerDialogState> serverDialog_;
  // The rows last shown, so that a row handed back by QML is found again by its id.
  mutable std::vector<VrLobbyEntry> shownEntries_;
};

}  // namespace app::features::vr_video::lobby
