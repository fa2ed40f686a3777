#include "app/features/vr_video/player_controller.h"

#include <algorithm>
#include <cmath>

#include "app/features/vr_video/log.h"

namespace app::features::vr_video {

namespace {

void log_failure(const char* operation, const PlayerResult& result) {
  if (!result) {
    log()->debug("[Vr360PlayerController] {} failed: {}", operation,
                 result.error().text.toStdString());
  }
}

}  // namespace

Vr360PlayerController::Vr360PlayerController(QObject* parent) : QObject(parent) {}

Vr360PlayerController::~Vr360PlayerController() { dispose(); }

void Vr360PlayerController::notifyPlayback(bool controls) {
  Q_EMIT playbackChanged();
  if (controls) Q_EMIT controlsChanged();
  Q_EMIT changed();
}

void Vr360PlayerController::notifyProjection() {
  Q_EMIT projectionChanged();
  Q_EMIT changed();
}

void Vr360PlayerController::notifyAll() {
  Q_EMIT playbackChanged();
  Q_EMIT controlsChanged();
  Q_EMIT projectionChanged();
  Q_EMIT changed();
}

PlayerResult Vr360PlayerController::initialize(const QString& source, StereoLayout layout,
                                               SphereCoverage coverage) {
  source_ = source;
  stereoLayout_ = layout;
  coverage_ = coverage;
  isPlaying_ = true;
  if (player_ && player_->open) {
    if (auto opened = player_->open(source, true); !opened) return opened;
  }
  notifyAll();
  return {};
}

void Vr360PlayerController::play() {
  isPlaying_ = true;
  if (player_ && player_->play) player_->play();
  notifyPlayback();
}

void Vr360PlayerController::pause() {
  isPlaying_ = false;
  if (player_ && player_->pause) player_->pause();
  notifyPlayback();
}

void Vr360PlayerController::togglePlay() { isPlaying_ ? pause() : play(); }

PlayerResult Vr360PlayerController::seekTo(Duration position) {
  position_ = position;
  if (player_ && player_->seek) {
    if (auto sought = player_->seek(position); !sought) return sought;
  }
  notifyPlayback(false);
  return {};
}

PlayerResult Vr360PlayerController::setVolume(double volume) {
  // NaN is taken as silence rather than handed to the engine.
  volume_ = std::isnan(volume) ? 0.0 : std::clamp(volume, 0.0, 1.0);
  if (player_ && player_->setVolume) {
    if (auto set = player_->setVolume(volume_); !set) return set;
  }
  notifyPlayback();
  return {};
}

PlayerResult Vr360PlayerController::setPlaybackSpeed(double speed) {
  playbackSpeed_ = std::isnan(speed) ? 1.0 : std::clamp(speed, 0.25, 3.0);
  if (player_ && player_->setRate) {
    if (auto set = player_->setRate(playbackSpeed_); !set) return set;
  }
  notifyPlayback();
  return {};
}

void Vr360PlayerController::setStereoLayout(StereoLayout layout) {
  stereoLayout_ = layout;
  notifyAll();
}

void Vr360PlayerController::setCoverage(SphereCoverage coverage) {
  coverage_ = coverage;
  notifyAll();
}

void Vr360PlayerController::setVrDisplayMode(VrDisplayMode mode) {
  vrDisplayMode_ = mode;
  notifyAll();
}

void Vr360PlayerController::toggleVrDisplayMode() {
  setVrDisplayMode(vrDisplayMode_ == VrDisplayMode::normal ? VrDisplayMode::cardboardSplit
                                                           : VrDisplayMode::normal);
}

void Vr360PlayerController::setFov(double degrees) {
  if (std::isnan(degrees)) return;
  const double clamped = std::clamp(degrees, 30.0, 130.0);
  if (std::abs(clamped - fov_) < 0.1) return;
  fov_ = clamped;
  notifyProjection();
}

void Vr360PlayerController::addHeadingDelta(double yawDelta, double pitchDelta) {
  if (std::isfinite(yawDelta)) {
    double heading = std::fmod(headingOffset_ + yawDelta, 360.0);
    if (heading < 0.0) heading += 360.0;
    // fmod of a tiny negative number plus 360 can round to 360 itself.
    headingOffset_ = heading >= 360.0 ? 0.0 : heading;
  }
  if (std::isfinite(pitchDelta)) pitchOffset_ = std::clamp(pitchOffset_ + pitchDelta, -85.0, 85.0);
  notifyProjection();
}

void Vr360PlayerController::recenterHeading() {
  headingOffset_ = 0.0;
  pitchOffset_ = 0.0;
  notifyProjection();
}

void Vr360PlayerController::setOrientation(const ImuOrientation& orientation) {
  if (orientation == orientation_) return;
  orientation_ = orientation;
  notifyProjection();
}

void Vr360PlayerController::attachImuStream(ImuOrientationStream* stream) {
  detachImuStream();
  if (stream == nullptr) return;
  imuSubscription_ = connect(stream, &ImuOrientationStream::orientationArrived, this,
                             &Vr360PlayerController::setOrientation);
}

void Vr360PlayerController::detachImuStream() {
  if (imuSubscription_) disconnect(imuSubscription_);
  imuSubscription_ = {};
}

ImuOrientation Vr360PlayerController::fusedOrientation() const {
  return orientation_.withOffset(pitchOffset_, headingOffset_);
}

void Vr360PlayerController::updatePlaybackState(const PlaybackReport& report) {
  bool positionChanged = false;
  bool controls = false;
  if (report.position && *report.position != position_) {
    position_ = *report.position;
    positionChanged = true;
  }
  if (report.duration && *report.duration != duration_) {
    duration_ = *report.duration;
    controls = true;
  }
  if (report.isPlaying && *report.isPlaying != isPlaying_) {
    isPlaying_ = *report.isPlaying;
    controls = true;
  }
  if (report.isBuffering && *report.isBuffering != isBuffering_) {
    isBuffering_ = *report.isBuffering;
    controls = true;
  }
  if (positionChanged || controls) notifyPlayback(controls);
}

void Vr360PlayerController::attachDesktopPlayer(AttachedPlayer player) {
  player_ = std::move(player);
}

void Vr360PlayerController::detachDesktopPlayer(const void* owner) {
  if (owner != nullptr && (!player_ || player_->owner != owner)) return;
  player_.reset();
}

void Vr360PlayerController::dispose() {
  if (disposed_) return;
  disposed_ = true;
  detachImuStream();
  if (player_ && player_->dispose) player_->dispose();
  detachDesktopPlayer();
}

void Vr360PlayerController::seekToMs(double positionMs) {
  if (!std::isfinite(positionMs)) return;
  const auto micros = static_cast<long long>(std::clamp(positionMs, 0.0, 1e15) * 1000.0);
  log_failure("seek", seekTo(Duration(micros)));
}

void Vr360PlayerController::setVolumeLevel(double volume) {
  log_failure("volume", setVolume(volume));
}

void Vr360PlayerController::setSpeed(double speed) {
  log_failure("speed", setPlaybackSpeed(speed));
}

void Vr360PlayerController::setStereoLayoutIndex(int index) {
  if (const auto layout = stereo_layout_from_index(index)) setStereoLayout(*layout);
}

void Vr360PlayerController::setCoverageIndex(int index) {
  if (const auto coverage = sphere_coverage_from_index(index)) setCoverage(*coverage);
}

void Vr360PlayerController::setVrDisplayModeIndex(int index) {
  if (const auto mode = display_mode_from_index(index)) setVrDisplayMode(*mode);
}

}  // namespace app::features::vr_video
