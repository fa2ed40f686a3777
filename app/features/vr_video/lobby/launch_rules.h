#pragma once
// The rules of starting a video from the lobby that do not depend on the screen: where playback
// resumes, the title a source gets, the delayed resume seek, the periodic progress save and what
// the player's keys do to position and volume.

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

namespace app::features::vr_video::lobby {

/// Where a launch resumes: the stored position (else the override) when it is past 2 s and, with
/// a known duration of at least 1 ms, before 95 % of it (the stored duration, else the override).
std::optional<qint64> resumePositionMs(std::optional<qint64> storedPositionMs,
                                       std::optional<qint64> storedDurationMs,
                                       std::optional<qint64> resumeMsOverride,
                                       std::optional<qint64> durationMsOverride);

/// The last path component of a file path or address, without its extension; the source itself
/// when that leaves nothing.
QString defaultTitle(const QString& source);

/// Seeking by `deltaMs` from `positionMs`, kept within 0 .. duration.
qint64 seekTargetMs(qint64 positionMs, qint64 durationMs, qint64 deltaMs);

/// What a key press does in the lobby screen.
enum class LobbyKeyAction {
  none,
  recenter,
  toggleFullScreen,
  leaveFullScreen,
  leavePlayer,
  togglePlay,
  seekBack,
  seekForward,
  volumeUp,
  volumeDown,
  toggleMute,
};

/// `key` is a Qt::Key; letters are compared as logical keys.
LobbyKeyAction lobbyKeyAction(int key, bool playerShown, bool spatialMode, bool fullScreen);

/// The volume keys; `lastVolume` is what unmuting gives back.
struct VolumeKeys {
  double lastVolume = 1.0;

  double up(double volume);
  double down(double volume) const;
  double toggleMute(double volume);
};

/// The resume seek after a launch: due a moment later, and dropped when another source was
/// launched meanwhile or this object is gone.
class DelayedResume : public QObject {
  Q_OBJECT

 public:
  explicit DelayedResume(std::chrono::milliseconds delay = std::chrono::milliseconds(500),
                         QObject* parent = nullptr);

  /// `seek` runs with `positionMs` when, at that time, `currentSource()` still gives `source`.
  void schedule(QString source, qint64 positionMs, std::function<QString()> currentSource,
                std::function<void(qint64)> seek);

 private:
  std::chrono::milliseconds delay_;
};

/// Saves the playback progress every few seconds while `shouldSave` holds.
class ProgressTimer : public QObject {
  Q_OBJECT

 public:
  explicit ProgressTimer(std::chrono::milliseconds interval = std::chrono::seconds(5),
                         QObject* parent = nullptr);

  /// Cancels a running timer and starts again.
  void start(std::function<bool()> shouldSave, std::function<void()> save);
  void stop();
  bool running() const { return timer_.isActive(); }

 private:
  QTimer timer_;
  std::function<bool()> shouldSave_;
  std::function<void()> save_;
};

}  // namespace app::features::vr_video::lobby
