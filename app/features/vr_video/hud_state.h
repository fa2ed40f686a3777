#pragma once
// The video HUD's state and rules: showing and hiding (4 s after the last use while playing),
// the seek bar and its scrubbing, ±10 s, mute with the HUD's own remembered volume, the speed,
// projection and stereo pills and the texts of the bars. QML only lays them out.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <optional>

#include "app/features/vr_video/player_controller.h"

namespace app::features::vr_video {

class VrVideoHudState : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(app::features::vr_video::Vr360PlayerController* controller READ controller WRITE
                 setController NOTIFY controllerChanged)
  Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)
  Q_PROPERTY(bool scrubbing READ scrubbing NOTIFY seekChanged)
  Q_PROPERTY(double sliderValue READ sliderValue NOTIFY seekChanged)
  Q_PROPERTY(QString elapsedText READ elapsedText NOTIFY seekChanged)
  Q_PROPERTY(QString totalText READ totalText NOTIFY controlsChanged)
  Q_PROPERTY(QString formatLine READ formatLine NOTIFY controlsChanged)
  Q_PROPERTY(QString speedText READ speedText NOTIFY controlsChanged)
  Q_PROPERTY(bool speedHighlighted READ speedHighlighted NOTIFY controlsChanged)
  Q_PROPERTY(QString projectionPill READ projectionPill NOTIFY controlsChanged)
  Q_PROPERTY(QString stereoPill READ stereoPill NOTIFY controlsChanged)
  Q_PROPERTY(QString muteIcon READ muteIcon NOTIFY controlsChanged)
  Q_PROPERTY(QString muteTooltip READ muteTooltip NOTIFY controlsChanged)
  Q_PROPERTY(double lastVolume READ lastVolume NOTIFY controlsChanged)
  Q_PROPERTY(int hideDelayMs READ hideDelayMs WRITE setHideDelayMs)

 public:
  static constexpr int kHideDelayMs = 4000;

  explicit VrVideoHudState(QObject* parent = nullptr);

  Vr360PlayerController* controller() const { return controller_; }
  void setController(Vr360PlayerController* controller);
  bool shown() const { return shown_; }
  bool scrubbing() const { return scrubbing_; }
  double sliderValue() const;
  QString elapsedText() const;
  QString totalText() const;
  QString formatLine() const;
  QString speedText() const;
  bool speedHighlighted() const;
  QString projectionPill() const;
  QString stereoPill() const;
  /// "muted", "low" or "loud".
  QString muteIcon() const;
  QString muteTooltip() const;
  double lastVolume() const { return lastVolume_; }
  int hideDelayMs() const { return hideTimer_.interval(); }
  void setHideDelayMs(int ms) { hideTimer_.setInterval(ms); }
  bool hideTimerRunning() const { return hideTimer_.isActive(); }

  /// MM:SS, or h:MM:SS from one hour.
  Q_INVOKABLE static QString formatDuration(double ms);
  /// The shortest decimal form with at least one decimal, and "x": 1.0x, 1.25x, 0.5x.
  Q_INVOKABLE static QString speedLabel(double speed);
  /// Whether `entry` of the speed menu is the current speed (within 0.01).
  Q_INVOKABLE bool isCurrentSpeed(double entry) const;

  Q_INVOKABLE void revealHud();
  Q_INVOKABLE void toggleHudVisibility();
  Q_INVOKABLE void restartHideTimer();
  /// Seeks by `deltaMs` within the media; nothing while the duration is unknown.
  Q_INVOKABLE void seekRelative(double deltaMs);
  Q_INVOKABLE void scrubStarted(double value);
  Q_INVOKABLE void scrubMoved(double value);
  Q_INVOKABLE void scrubEnded(double value);
  Q_INVOKABLE void toggleMute();
  Q_INVOKABLE void volumeDragged(double value);
  Q_INVOKABLE void setSpeed(double speed);
  /// full → half → flat → full, then `formatChanged`.
  Q_INVOKABLE void cycleProjection();
  /// leftRight ↔ mono, then `formatChanged`.
  Q_INVOKABLE void toggleStereo();
  Q_INVOKABLE void togglePlay();
  Q_INVOKABLE void toggleDisplayMode();

 Q_SIGNALS:
  void controllerChanged();
  void shownChanged();
  void seekChanged();
  void controlsChanged();
  /// The HUD changed the stereo layout or the projection.
  void formatChanged();

 private:
  void setShown(bool shown);
  void hideTimerFired();
  double durationMs() const;

  QPointer<Vr360PlayerController> controller_;
  bool shown_ = true;
  bool scrubbing_ = false;
  std::optional<double> scrubValue_;
  double lastVolume_ = 1.0;
  QTimer hideTimer_;
  QMetaObject::Connection playbackConnection_;
  QMetaObject::Connection controlsConnection_;
  QMetaObject::Connection projectionConnection_;
};

}  // namespace app::features::vr_video
