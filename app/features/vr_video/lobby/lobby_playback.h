#pragma once
// Starting and leaving videos in the lobby: every way of starting one (a picked file, a stream
// address, a card, the detail wing, a media server's video, a quality change) ends in one launch
// that records the video, opens it in the player and resumes where the user stopped. Also the
// periodic progress save, full screen and the screen's keys.

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <QCoro/QCoroTask>

#include "app/features/vr_video/lobby/launch_rules.h"
#include "app/features/vr_video/lobby/lobby_entries.h"
#include "app/features/vr_video/lobby/open_url_dialog_state.h"
#include "app/features/vr_video/player_controller.h"
#include "app/features/vr_video/remote/remote_media.h"

namespace app::services {
class StorageService;
}

namespace app::features::vr_video::lobby {

class VrVideoLobbyState;

struct LaunchRequest {
  QString source;
  SphereCoverage coverage = SphereCoverage::full;
  StereoLayout stereo = StereoLayout::mono;
  std::optional<QString> title;
  /// The key of the recent entry and the saved state; the source when absent or empty.
  std::optional<QString> storageKey;
  std::optional<QString> thumbnailUrl;
  /// Used when nothing is stored for the key.
  std::optional<qint64> resumeMsOverride;
  std::optional<qint64> durationMsOverride;
  bool isRemote = false;
};

/// What the playback needs of the program around it; tests hand in their own.
struct PlaybackLinks {
  /// Switches the program window to full screen or back.
  std::function<void(bool on)> setFullScreen;
  /// Shows a failure to the user.
  std::function<void(const QString& text)> presentError;
  std::chrono::milliseconds resumeDelay{500};
  std::chrono::milliseconds progressInterval{5000};

  /// The window through the app's window manager, failures through the message bar.
  static PlaybackLinks app();
};

class VrVideoLobbyPlayback : public QObject {
  Q_OBJECT

 public:
  VrVideoLobbyPlayback(services::StorageService& storage, VrVideoLobbyState& lobby,
                       PlaybackLinks links, bool startFullScreen, QObject* parent = nullptr);
  /// Saves the progress when playing and leaves full screen.
  ~VrVideoLobbyPlayback() override;

  void launchVideo(const LaunchRequest& request);
  /// Asks the server of `node` for its stream address at the current quality and plays it.
  QCoro::Task<void> playRemoteVideo(remote::RemoteMediaNode node,
                                    std::optional<qint64> resumeAtMs = {});

  /// A file chosen in the file picker; an empty path does nothing.
  void playPickedFile(const QString& path);
  /// What the open-stream dialog returned; stores the address first when asked to.
  void playOpenUrlResult(const OpenUrlResult& result);
  /// The detail wing's play button: the selected entry in the selected format.
  void playSelected();
  /// A double-clicked card: its stored format is taken into the selection, then it plays.
  void playEntry(const VrLobbyEntry& entry);

  void saveCurrentVideoProgress();
  /// Back to the lobby: the progress is saved, a media server learns where playback stopped.
  void exitInlinePlayer();
  void toggleFullScreen();
  void setFullScreen(bool on);
  /// A quality label from the player's menu; only while a server's video plays.
  QCoro::Task<void> switchStreamQuality(QString label);
  /// The browser's own quality menu: only the next play changes.
  void setStreamQuality(remote::StreamQuality quality);

  /// A key press (`key` a Qt::Key); repeats do nothing, and while a text field has the focus only
  /// Escape acts. True when the key did something.
  bool handleKey(int key, bool autoRepeat, bool textFieldFocused, bool spatialMode);

  void setTheaterMode(bool on);
  void setTheaterBrightness(double value);

  Vr360PlayerController& controller() { return controller_; }
  bool playing() const { return playing_; }
  bool fullScreen() const { return fullScreen_; }
  const std::optional<QString>& currentSource() const { return currentSource_; }
  const std::optional<QString>& currentKey() const { return currentKey_; }
  const std::optional<QString>& currentTitle() const { return currentTitle_; }
  const std::optional<remote::RemoteMediaNode>& currentRemoteNode() const { return remoteNode_; }
  remote::StreamQuality streamQuality() const { return streamQuality_; }
  bool theaterMode() const { return theaterMode_; }
  double theaterBrightness() const { return theaterBrightness_; }
  bool progressTimerRunning() const { return progressTimer_.running(); }
  double lastVolume() const { return volumeKeys_.lastVolume; }

 Q_SIGNALS:
  void changed();
  /// R in the player, or in the spatial lobby.
  void recenterRequested();

 private:
  void launchEntry(const VrLobbyEntry& entry);
  void startProgressTimer();
  void seekBy(qint64 deltaMs);
  qint64 watchedPositionMs() const;

  services::StorageService& storage_;
  VrVideoLobbyState& lobby_;
  PlaybackLinks links_;
  Vr360PlayerController controller_;
  DelayedResume resume_;
  // The resume seek's target while it is still due.
  std::optional<qint64> pendingResumeMs_;
  ProgressTimer progressTimer_;
  VolumeKeys volumeKeys_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

  bool playing_ = false;
  bool fullScreen_ = false;
  std::optional<QString> currentSource_;
  std::optional<QString> currentKey_;
  std::optional<QString> currentTitle_;
  // The client is found again by the node's server id, so a removed server is never called.
  std::optional<remote::RemoteMediaNode> remoteNode_;
  remote::StreamQuality streamQuality_ = remote::StreamQuality::original;
  bool theaterMode_ = false;
  double theaterBrightness_ = 0.45;
};

}  // namespace app::features::vr_video::lobby
