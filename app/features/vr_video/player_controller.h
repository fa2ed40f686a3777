#pragma once
// The state object of one player: what plays, the state the engine reports, the user's choices
// and the viewing direction. It plays nothing itself: a view that owns an engine attaches itself
// with a set of callbacks and reports the engine's state back.

#include <QtQml/qqmlregistration.h>
#include <QMetaObject>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

#include <tl/expected.hpp>

#include "app/features/vr_video/vr_types.h"

namespace app::features::vr_video {

struct PlayerError {
  enum class Kind { Engine, Unsupported };
  Kind kind = Kind::Engine;
  QString text;
};

using PlayerResult = tl::expected<void, PlayerError>;
using Duration = std::chrono::microseconds;

/// What a view hands the controller when it attaches itself as the player. The awaited
/// operations (open, seek, volume, rate) report failures; the others cannot fail.
struct AttachedPlayer {
  const void* owner = nullptr;
  std::function<PlayerResult(const QString& source, bool autoPlay)> open;
  std::function<void()> play;
  std::function<void()> pause;
  std::function<PlayerResult(Duration position)> seek;
  std::function<PlayerResult(double volume)> setVolume;
  std::function<PlayerResult(double speed)> setRate;
  std::function<void()> dispose;
};

/// A stream of head orientations, such as the lobby's conversion of the glasses' poses.
class ImuOrientationStream : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  void push(const ImuOrientation& orientation) { Q_EMIT orientationArrived(orientation); }
 Q_SIGNALS:
  void orientationArrived(const app::features::vr_video::ImuOrientation& orientation);
};

/// The optional parts of an engine report; absent ones are left as they are.
struct PlaybackReport {
  std::optional<Duration> position;
  std::optional<Duration> duration;
  std::optional<bool> isPlaying;
  std::optional<bool> isBuffering;
};

class Vr360PlayerController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString source READ sourceText NOTIFY projectionChanged)
  Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY controlsChanged)
  Q_PROPERTY(bool isBuffering READ isBuffering NOTIFY controlsChanged)
  Q_PROPERTY(double positionMs READ positionMs NOTIFY playbackChanged)
  Q_PROPERTY(double durationMs READ durationMs NOTIFY controlsChanged)
  Q_PROPERTY(double volume READ volume NOTIFY controlsChanged)
  Q_PROPERTY(double playbackSpeed READ playbackSpeed NOTIFY controlsChanged)
  Q_PROPERTY(int stereoLayout READ stereoLayoutIndex NOTIFY projectionChanged)
  Q_PROPERTY(int coverage READ coverageIndex NOTIFY projectionChanged)
  Q_PROPERTY(int vrDisplayMode READ vrDisplayModeIndex NOTIFY projectionChanged)
  Q_PROPERTY(double fov READ fov NOTIFY projectionChanged)
  Q_PROPERTY(double headingOffset READ headingOffset NOTIFY projectionChanged)
  Q_PROPERTY(double pitchOffset READ pitchOffset NOTIFY projectionChanged)

 public:
  explicit Vr360PlayerController(QObject* parent = nullptr);
  ~Vr360PlayerController() override;

  const std::optional<QString>& source() const { return source_; }
  QString sourceText() const { return source_.value_or(QString()); }
  bool isPlaying() const { return isPlaying_; }
  bool isBuffering() const { return isBuffering_; }
  Duration position() const { return position_; }
  Duration duration() const { return duration_; }
  double positionMs() const { return position_.count() / 1000.0; }
  double durationMs() const { return duration_.count() / 1000.0; }
  double volume() const { return volume_; }
  double playbackSpeed() const { return playbackSpeed_; }
  StereoLayout stereoLayout() const { return stereoLayout_; }
  SphereCoverage coverage() const { return coverage_; }
  VrDisplayMode vrDisplayMode() const { return vrDisplayMode_; }
  int stereoLayoutIndex() const { return static_cast<int>(stereoLayout_); }
  int coverageIndex() const { return static_cast<int>(coverage_); }
  int vrDisplayModeIndex() const { return static_cast<int>(vrDisplayMode_); }
  const ImuOrientation& orientation() const { return orientation_; }
  double headingOffset() const { return headingOffset_; }
  double pitchOffset() const { return pitchOffset_; }
  double fov() const { return fov_; }
  bool hasPlayer() const { return player_.has_value(); }
  const void* playerOwner() const { return player_ ? player_->owner : nullptr; }

  PlayerResult initialize(const QString& source, StereoLayout layout, SphereCoverage coverage);
  Q_INVOKABLE void play();
  Q_INVOKABLE void pause();
  Q_INVOKABLE void togglePlay();
  PlayerResult seekTo(Duration position);
  PlayerResult setVolume(double volume);
  PlayerResult setPlaybackSpeed(double speed);
  void setStereoLayout(StereoLayout layout);
  void setCoverage(SphereCoverage coverage);
  void setVrDisplayMode(VrDisplayMode mode);
  Q_INVOKABLE void toggleVrDisplayMode();
  Q_INVOKABLE void setFov(double degrees);
  Q_INVOKABLE void addHeadingDelta(double yawDelta, double pitchDelta);
  Q_INVOKABLE void recenterHeading();
  void setOrientation(const ImuOrientation& orientation);
  /// Listens to `stream` (not owned) in place of any earlier one.
  void attachImuStream(ImuOrientationStream* stream);
  void detachImuStream();
  /// The viewing direction that every renderer uses: the head orientation with the manual
  /// pitch and heading offsets applied.
  ImuOrientation fusedOrientation() const;
  void updatePlaybackState(const PlaybackReport& report);
  void attachDesktopPlayer(AttachedPlayer player);
  /// With an owner, only that owner's attachment is forgotten.
  void detachDesktopPlayer(const void* owner = nullptr);
  /// Ends the controller's life: stream, player and listeners are let go.
  void dispose();

  // The same operations for QML, in whole milliseconds and declaration indices; a failure is
  // logged there, since a control has nobody to hand it to.
  Q_INVOKABLE void seekToMs(double positionMs);
  Q_INVOKABLE void setVolumeLevel(double volume);
  Q_INVOKABLE void setSpeed(double speed);
  Q_INVOKABLE void setStereoLayoutIndex(int index);
  Q_INVOKABLE void setCoverageIndex(int index);
  Q_INVOKABLE void setVrDisplayModeIndex(int index);

 Q_SIGNALS:
  /// Any playback change, a bare position change included.
  void playbackChanged();
  /// A playback change that the controls show (everything but a bare position change).
  void controlsChanged();
  /// Orientation, offsets, field of view, layout, coverage, display mode or new media.
  void projectionChanged();
  /// Every change.
  void changed();

 private:
  void notifyPlayback(bool controlsChanged = true);
  void notifyProjection();
  void notifyAll();

  std::optional<QString> source_;
  bool isPlaying_ = false;
  bool isBuffering_ = false;
  Duration position_{0};
  Duration duration_{0};
  double volume_ = 1.0;
  double playbackSpeed_ = 1.0;
  StereoLayout stereoLayout_ = StereoLayout::mono;
  SphereCoverage coverage_ = SphereCoverage::full;
  VrDisplayMode vrDisplayMode_ = VrDisplayMode::normal;
  ImuOrientation orientation_;
  double headingOffset_ = 0.0;
  double pitchOffset_ = 0.0;
  double fov_ = 85.0;
  QMetaObject::Connection imuSubscription_;
  std::optional<AttachedPlayer> player_;
  bool disposed_ = false;
};

}  // namespace app::features::vr_video
