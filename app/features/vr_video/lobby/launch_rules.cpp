#include "app/features/vr_video/lobby/launch_rules.h"

#include <QUrl>
#include <Qt>

#include <algorithm>
#include <cmath>

namespace app::features::vr_video::lobby {

std::optional<qint64> resumePositionMs(std::optional<qint64> storedPositionMs,
                                       std::optional<qint64> storedDurationMs,
                                       std::optional<qint64> resumeMsOverride,
                                       std::optional<qint64> durationMsOverride) {
  const auto position = storedPositionMs ? storedPositionMs : resumeMsOverride;
  const auto duration = storedDurationMs ? storedDurationMs : durationMsOverride;
  if (!position || *position <= 2000) return std::nullopt;
  if (duration && *duration >= 1 &&
      *position >= std::llround(static_cast<double>(*duration) * 0.95))
    return std::nullopt;
  return position;
}

QString defaultTitle(const QString& source) {
  QString path = source;
  const QUrl url(source);
  // An address's query and fragment are no part of its name.
  if (url.isValid() && url.scheme().size() > 1) path = url.path();
  QString last = path.section(QLatin1Char('/'), -1);
  const qsizetype dot = last.lastIndexOf(QLatin1Char('.'));
  if (dot > 0) last.truncate(dot);
  return last.isEmpty() ? source : last;
}

qint64 seekTargetMs(qint64 positionMs, qint64 durationMs, qint64 deltaMs) {
  return std::clamp<qint64>(positionMs + deltaMs, 0, std::max<qint64>(durationMs, 0));
}

LobbyKeyAction lobbyKeyAction(int key, bool playerShown, bool spatialMode, bool fullScreen) {
  using A = LobbyKeyAction;
  switch (key) {
    case Qt::Key_R:
      return playerShown || spatialMode ? A::recenter : A::none;
    case Qt::Key_F:
      return A::toggleFullScreen;
    case Qt::Key_Escape:
      if (fullScreen) return A::leaveFullScreen;
      return playerShown ? A::leavePlayer : A::none;
    default:
      break;
  }
  if (!playerShown) return A::none;
  switch (key) {
    case Qt::Key_Space:
      return A::togglePlay;
    case Qt::Key_Left:
      return A::seekBack;
    case Qt::Key_Right:
      return A::seekForward;
    case Qt::Key_Up:
      return A::volumeUp;
    case Qt::Key_Down:
      return A::volumeDown;
    case Qt::Key_M:
      return A::toggleMute;
    default:
      return A::none;
  }
}

double VolumeKeys::up(double volume) {
  const double next = std::clamp(volume + 0.1, 0.0, 1.0);
  if (next > 0.05) lastVolume = next;
  return next;
}

double VolumeKeys::down(double volume) const { return std::clamp(volume - 0.1, 0.0, 1.0); }

double VolumeKeys::toggleMute(double volume) {
  if (volume > 0.01) {
    lastVolume = volume;
    return 0;
  }
  return lastVolume > 0.05 ? lastVolume : 1.0;
}

DelayedResume::DelayedResume(std::chrono::milliseconds delay, QObject* parent)
    : QObject(parent), delay_(delay) {}

void DelayedResume::schedule(QString source, qint64 positionMs,
                             std::function<QString()> currentSource,
                             std::function<void(qint64)> seek) {
  QTimer::singleShot(delay_, this,
                     [source = std::move(source), positionMs,
                      currentSource = std::move(currentSource), seek = std::move(seek)] {
                       if (currentSource() == source) seek(positionMs);
                     });
}

ProgressTimer::ProgressTimer(std::chrono::milliseconds interval, QObject* parent)
    : QObject(parent) {
  timer_.setInterval(interval);
  connect(&timer_, &QTimer::timeout, this, [this] {
    if (shouldSave_ && save_ && shouldSave_()) save_();
  });
}

void ProgressTimer::start(std::function<bool()> shouldSave, std::function<void()> save) {
  timer_.stop();
  shouldSave_ = std::move(shouldSave);
  save_ = std::move(save);
  timer_.start();
}

void ProgressTimer::stop() {
  timer_.stop();
  shouldSave_ = nullptr;
  save_ = nullptr;
}

}  // namespace app::features::vr_video::lobby
