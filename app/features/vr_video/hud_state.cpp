#include "app/features/vr_video/hud_state.h"

#include <algorithm>
#include <cmath>

namespace app::features::vr_video {

namespace {

constexpr std::chrono::milliseconds as_ms(double ms) {
  return std::chrono::milliseconds(static_cast<long long>(ms));
}

}  // namespace

VrVideoHudState::VrVideoHudState(QObject* parent) : QObject(parent) {
  hideTimer_.setSingleShot(true);
  hideTimer_.setInterval(kHideDelayMs);
  connect(&hideTimer_, &QTimer::timeout, this, &VrVideoHudState::hideTimerFired);
  restartHideTimer();
}

void VrVideoHudState::setController(Vr360PlayerController* controller) {
  if (controller == controller_) return;
  disconnect(playbackConnection_);
  disconnect(controlsConnection_);
  disconnect(projectionConnection_);
  controller_ = controller;
  if (controller_) {
    playbackConnection_ = connect(controller_, &Vr360PlayerController::playbackChanged, this,
                                  &VrVideoHudState::seekChanged);
    controlsConnection_ = connect(controller_, &Vr360PlayerController::controlsChanged, this,
                                  &VrVideoHudState::controlsChanged);
    projectionConnection_ = connect(controller_, &Vr360PlayerController::projectionChanged, this,
                                    &VrVideoHudState::controlsChanged);
  }
  Q_EMIT controllerChanged();
  Q_EMIT controlsChanged();
  Q_EMIT seekChanged();
}

double VrVideoHudState::durationMs() const {
  return controller_ ? std::floor(controller_->durationMs()) : 0.0;
}

double VrVideoHudState::sliderValue() const {
  if (scrubbing_ && scrubValue_) return *scrubValue_;
  const double d = durationMs();
  if (d < 1 || !controller_) return 0.0;
  return std::clamp(controller_->positionMs() / d, 0.0, 1.0);
}

QString VrVideoHudState::elapsedText() const {
  if (scrubbing_ && scrubValue_) return formatDuration(std::round(*scrubValue_ * durationMs()));
  return formatDuration(controller_ ? controller_->positionMs() : 0.0);
}

QString VrVideoHudState::totalText() const { return formatDuration(durationMs()); }

QString VrVideoHudState::formatLine() const {
  if (!controller_) return {};
  const QString projection = controller_->coverage() == SphereCoverage::full   ? "360° Sphere"
                             : controller_->coverage() == SphereCoverage::half ? "VR180°"
                                                                               : "2D Flat";
  const QString stereo =
      controller_->stereoLayout() == StereoLayout::leftRight ? "3D Side-by-Side" : "2D Mono";
  return projection + QStringLiteral(" • ") + stereo;
}

QString VrVideoHudState::speedText() const {
  return speedLabel(controller_ ? controller_->playbackSpeed() : 1.0);
}

bool VrVideoHudState::speedHighlighted() const {
  return controller_ && std::abs(controller_->playbackSpeed() - 1.0) > 0.01;
}

bool VrVideoHudState::isCurrentSpeed(double entry) const {
  return std::abs(entry - (controller_ ? controller_->playbackSpeed() : 1.0)) < 0.01;
}

QString VrVideoHudState::projectionPill() const {
  if (!controller_) return {};
  switch (controller_->coverage()) {
    case SphereCoverage::full:
      return QStringLiteral("360°");
    case SphereCoverage::half:
      return QStringLiteral("180°");
    case SphereCoverage::flat:
      return QStringLiteral("2D Flat");
  }
  return {};
}

QString VrVideoHudState::stereoPill() const {
  return controller_ && controller_->stereoLayout() == StereoLayout::leftRight
             ? QStringLiteral("SBS 3D")
             : QStringLiteral("2D");
}

QString VrVideoHudState::muteIcon() const {
  const double v = controller_ ? controller_->volume() : 1.0;
  if (v <= 0.01) return QStringLiteral("muted");
  return v < 0.5 ? QStringLiteral("low") : QStringLiteral("loud");
}

QString VrVideoHudState::muteTooltip() const {
  return controller_ && controller_->volume() <= 0.01 ? QStringLiteral("Unmute (M)")
                                                      : QStringLiteral("Mute (M)");
}

QString VrVideoHudState::formatDuration(double ms) {
  const long long total = std::isfinite(ms) && ms > 0 ? static_cast<long long>(ms / 1000) : 0;
  const long long h = total / 3600, m = total / 60 - 60 * h, s = total - 60 * (total / 60);
  const QString mm = QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0'));
  const QString ss = QStringLiteral("%1").arg(s, 2, 10, QLatin1Char('0'));
  return h < 1 ? mm + ":" + ss : QString::number(h) + ":" + mm + ":" + ss;
}

QString VrVideoHudState::speedLabel(double speed) {
  QString text = QString::number(speed, 'g', 15);
  if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e'))) text += ".0";
  return text + QStringLiteral("x");
}

void VrVideoHudState::setShown(bool shown) {
  if (shown == shown_) return;
  shown_ = shown;
  Q_EMIT shownChanged();
}

void VrVideoHudState::restartHideTimer() { hideTimer_.start(); }

void VrVideoHudState::revealHud() {
  setShown(true);
  restartHideTimer();
}

void VrVideoHudState::toggleHudVisibility() {
  setShown(!shown_);
  if (shown_) restartHideTimer();
}

void VrVideoHudState::hideTimerFired() {
  // A paused video or a drag keeps the HUD; no new countdown starts until the next use.
  if (shown_ && controller_ && controller_->isPlaying() && !scrubbing_) setShown(false);
}

void VrVideoHudState::seekRelative(double deltaMs) {
  if (!controller_ || controller_->duration().count() <= 0) return;
  const double d = durationMs();
  const double target = std::clamp(std::trunc(controller_->positionMs() + deltaMs), 0.0, d);
  (void)controller_->seekTo(as_ms(target));
  revealHud();
}

void VrVideoHudState::scrubStarted(double value) {
  hideTimer_.stop();
  scrubbing_ = true;
  scrubValue_ = value;
  Q_EMIT seekChanged();
}

void VrVideoHudState::scrubMoved(double value) {
  if (!scrubbing_) return;
  scrubValue_ = value;
  Q_EMIT seekChanged();
}

void VrVideoHudState::scrubEnded(double value) {
  const double target = std::round(std::clamp(value, 0.0, 1.0) * durationMs());
  scrubbing_ = false;
  scrubValue_.reset();
  Q_EMIT seekChanged();
  if (controller_) (void)controller_->seekTo(as_ms(target));
  restartHideTimer();
}

void VrVideoHudState::toggleMute() {
  if (!controller_) return;
  if (controller_->volume() > 0.01) {
    lastVolume_ = controller_->volume();
    (void)controller_->setVolume(0.0);
  } else {
    (void)controller_->setVolume(lastVolume_ > 0.05 ? lastVolume_ : 1.0);
  }
  revealHud();
  Q_EMIT controlsChanged();
}

void VrVideoHudState::volumeDragged(double value) {
  if (!controller_) return;
  if (value > 0.05) lastVolume_ = value;
  (void)controller_->setVolume(value);
  revealHud();
}

void VrVideoHudState::setSpeed(double speed) {
  if (controller_) (void)controller_->setPlaybackSpeed(speed);
  revealHud();
}

void VrVideoHudState::cycleProjection() {
  if (!controller_) return;
  const auto next = controller_->coverage() == SphereCoverage::full   ? SphereCoverage::half
                    : controller_->coverage() == SphereCoverage::half ? SphereCoverage::flat
                                                                      : SphereCoverage::full;
  controller_->setCoverage(next);
  Q_EMIT formatChanged();
  revealHud();
}

void VrVideoHudState::toggleStereo() {
  if (!controller_) return;
  controller_->setStereoLayout(controller_->stereoLayout() == StereoLayout::leftRight
                                   ? StereoLayout::mono
                                   : StereoLayout::leftRight);
  Q_EMIT formatChanged();
  revealHud();
}

void VrVideoHudState::togglePlay() {
  if (controller_) controller_->togglePlay();
  revealHud();
}

void VrVideoHudState::toggleDisplayMode() {
  if (controller_) controller_->toggleVrDisplayMode();
  revealHud();
}

}  // namespace app::features::vr_video
