#include "app/features/vr_video/lobby/lobby_playback.h"

#include <QQuickWindow>
#include <Qt>

#include "app/core/dialogs/presenters.h"
#include "app/core/window_manager.h"
#include "app/features/vr_video/lobby/lobby_state.h"
#include "app/features/vr_video/lobby/log.h"
#include "app/features/vr_video/lobby/video_name_format.h"
#include "app/services/storage_service.h"

namespace app::features::vr_video::lobby {
namespace {

qint64 whole_ms(Duration duration) { return duration.count() / 1000; }

}  // namespace

PlaybackLinks PlaybackLinks::app() {
  PlaybackLinks links;
  links.setFullScreen = [](bool on) {
    if (auto* window = core::WindowManager::shared().window()) {
      on ? window->showFullScreen() : window->showNormal();
    }
  };
  links.presentError = [](const QString& text) { core::dialogs::UI::presentError(text); };
  return links;
}

VrVideoLobbyPlayback::VrVideoLobbyPlayback(services::StorageService& storage,
                                           VrVideoLobbyState& lobby, PlaybackLinks links,
                                           bool startFullScreen, QObject* parent)
    : QObject(parent),
      storage_(storage),
      lobby_(lobby),
      links_(std::move(links)),
      resume_(links_.resumeDelay),
      progressTimer_(links_.progressInterval),
      fullScreen_(startFullScreen) {}

VrVideoLobbyPlayback::~VrVideoLobbyPlayback() {
  *alive_ = false;
  progressTimer_.stop();
  if (playing_) saveCurrentVideoProgress();
  if (fullScreen_ && links_.setFullScreen) links_.setFullScreen(false);
}

void VrVideoLobbyPlayback::launchVideo(const LaunchRequest& request) {
  const QString source = request.source.trimmed();
  if (source.isEmpty()) return;
  if (!request.isRemote) remoteNode_.reset();
  const QString key =
      request.storageKey && !request.storageKey->isEmpty() ? *request.storageKey : source;
  currentSource_ = source;
  currentKey_ = key;
  currentTitle_ =
      request.title && !request.title->isEmpty() ? *request.title : defaultTitle(source);

  const auto stereo = static_cast<std::int64_t>(request.stereo);
  const auto coverage = static_cast<std::int64_t>(request.coverage);
  storage_.vrVideoLastPath(key);
  storage_.vrVideoLastStereo(stereo);
  storage_.vrVideoLastCoverage(coverage);
  storage_.addVrVideoRecent(key);
  storage_.saveVrVideoState(key, coverage, request.durationMsOverride, stereo, std::nullopt,
                            currentTitle_, request.thumbnailUrl,
                            source != key ? std::optional<QString>(source) : std::nullopt);
  lobby_.reloadRecentKeys();

  // What the player reported so far belongs to the previous video; a save before the new one
  // reports must not take it for this one's.
  controller_.updatePlaybackState({.position = Duration{0}, .duration = Duration{0}});
  pendingResumeMs_.reset();
  if (auto opened = controller_.initialize(source, request.stereo, request.coverage); !opened) {
    // The player could not take the source: say so rather than show a player that never plays.
    log()->debug(QStringLiteral("[VrVideoLobbyView] Could not open video: ") + opened.error().text);
    if (links_.presentError) links_.presentError(opened.error().text);
    return;
  }

  const auto stored = storage_.getVrVideoState(key);
  const auto position =
      resumePositionMs(integer_of(stored, "positionMs"), integer_of(stored, "durationMs"),
                       request.resumeMsOverride, request.durationMsOverride);
  if (position) {
    pendingResumeMs_ = *position;
    const std::weak_ptr<bool> alive = alive_;
    resume_.schedule(
        source, *position, [this] { return currentSource_.value_or(QString()); },
        [this, alive](qint64 ms) {
          if (alive.expired()) return;
          pendingResumeMs_.reset();
          (void)controller_.seekTo(std::chrono::milliseconds(ms));
        });
  }
  startProgressTimer();
  playing_ = true;
  Q_EMIT changed();
}

QCoro::Task<void> VrVideoLobbyPlayback::playRemoteVideo(remote::RemoteMediaNode node,
                                                        std::optional<qint64> resumeAtMs) {
  remote::RemoteMediaClient* client = lobby_.client(node.serverId);
  if (client == nullptr) co_return;
  const std::weak_ptr<bool> alive = alive_;
  const remote::StreamQuality quality = streamQuality_;
  auto address = co_await client->getStreamUrl(node, quality);
  if (alive.expired()) co_return;
  if (!address) {
    // The lobby stays as it was, but the user learns why nothing plays.
    log()->debug(QStringLiteral("[VrVideoLobbyView] Stream address failed: ") +
                 address.error().message);
    if (links_.presentError) links_.presentError(address.error().message);
    co_return;
  }
  remoteNode_ = node;
  const NameFormat format = detectFormatFromName(node.title);
  LaunchRequest request;
  request.source = *address;
  request.coverage = format.coverage;
  request.stereo = format.stereo;
  request.title = node.title;
  request.storageKey = node.storageKey();
  request.thumbnailUrl = node.thumbnailUrl;
  request.resumeMsOverride = resumeAtMs ? resumeAtMs : std::optional<qint64>(node.viewOffsetMs);
  request.durationMsOverride = node.durationMs;
  request.isRemote = true;
  launchVideo(request);
}

void VrVideoLobbyPlayback::playPickedFile(const QString& path) {
  if (path.trimmed().isEmpty()) return;
  const NameFormat format = detectFormatFromName(path);
  launchVideo({.source = path,
               .coverage = format.coverage,
               .stereo = format.stereo,
               .title = defaultTitle(path)});
}

void VrVideoLobbyPlayback::playOpenUrlResult(const OpenUrlResult& result) {
  if (result.url.trimmed().isEmpty()) return;
  if (result.save) {
    storage_.saveVrVideoUrl(result.url, result.title.value_or(QString()),
                            static_cast<std::int64_t>(result.stereo),
                            static_cast<std::int64_t>(result.coverage));
    lobby_.reloadSavedUrls();
  }
  launchVideo({.source = result.url,
               .coverage = result.coverage,
               .stereo = result.stereo,
               .title = result.title});
}

void VrVideoLobbyPlayback::playSelected() {
  if (const auto& entry = lobby_.selectedEntry()) launchEntry(*entry);
}

void VrVideoLobbyPlayback::playEntry(const VrLobbyEntry& entry) {
  lobby_.takeFormatOf(entry);
  launchEntry(entry);
}

void VrVideoLobbyPlayback::launchEntry(const VrLobbyEntry& entry) {
  launchVideo({.source = entry.source,
               .coverage = lobby_.selectedCoverage(),
               .stereo = lobby_.selectedStereo(),
               .title = entry.title,
               .thumbnailUrl = entry.thumbnailUrl});
}

void VrVideoLobbyPlayback::startProgressTimer() {
  progressTimer_.start([this] { return playing_ && currentKey_.has_value(); },
                       [this] { saveCurrentVideoProgress(); });
}

void VrVideoLobbyPlayback::saveCurrentVideoProgress() {
  if (!currentKey_) return;
  // Before the player knows the video's length (a stream still opening, leaving at once) its
  // position means nothing: writing it would wipe the stored resume point.
  const qint64 durationMs = whole_ms(controller_.duration());
  const auto known = [&](qint64 ms) {
    return durationMs > 0 ? std::optional<qint64>(ms) : std::nullopt;
  };
  storage_.saveVrVideoState(*currentKey_, controller_.coverageIndex(), known(durationMs),
                            controller_.stereoLayoutIndex(), known(watchedPositionMs()));
}

qint64 VrVideoLobbyPlayback::watchedPositionMs() const {
  // Until the resume seek is done the player is still near the start; where the user left off
  // is the point it is about to seek to.
  return pendingResumeMs_.value_or(whole_ms(controller_.position()));
}

void VrVideoLobbyPlayback::exitInlinePlayer() {
  progressTimer_.stop();
  saveCurrentVideoProgress();
  if (remoteNode_) {
    if (auto* client = lobby_.client(remoteNode_->serverId)) {
      // Not awaited: the lobby returns at once and a failed report is only logged.
      (void)client->reportPlaybackStopped(*remoteNode_, watchedPositionMs());
    }
  }
  controller_.pause();
  playing_ = false;
  Q_EMIT changed();
}

void VrVideoLobbyPlayback::toggleFullScreen() { setFullScreen(!fullScreen_); }

void VrVideoLobbyPlayback::setFullScreen(bool on) {
  if (links_.setFullScreen) links_.setFullScreen(on);
  fullScreen_ = on;
  Q_EMIT changed();
}

QCoro::Task<void> VrVideoLobbyPlayback::switchStreamQuality(QString label) {
  if (!remoteNode_) co_return;
  const remote::StreamQuality quality =
      remote::streamQualityFromLabel(label).value_or(remote::StreamQuality::original);
  if (quality == streamQuality_) co_return;
  const qint64 position = whole_ms(controller_.position());
  streamQuality_ = quality;
  Q_EMIT changed();
  // A named copy: GCC 12 destroys a temporary passed to an awaited call twice.
  remote::RemoteMediaNode node = *remoteNode_;
  co_await playRemoteVideo(std::move(node), position);
}

void VrVideoLobbyPlayback::setStreamQuality(remote::StreamQuality quality) {
  if (quality == streamQuality_) return;
  streamQuality_ = quality;
  Q_EMIT changed();
}

void VrVideoLobbyPlayback::seekBy(qint64 deltaMs) {
  const qint64 target =
      seekTargetMs(whole_ms(controller_.position()), whole_ms(controller_.duration()), deltaMs);
  (void)controller_.seekTo(std::chrono::milliseconds(target));
}

bool VrVideoLobbyPlayback::handleKey(int key, bool autoRepeat, bool textFieldFocused,
                                     bool spatialMode) {
  if (autoRepeat) return false;
  // Typing in the search box must not steer the player or the lobby.
  if (textFieldFocused && key != Qt::Key_Escape) return false;
  using A = LobbyKeyAction;
  switch (lobbyKeyAction(key, playing_, spatialMode, fullScreen_)) {
    case A::none:
      return false;
    case A::recenter:
      Q_EMIT recenterRequested();
      break;
    case A::toggleFullScreen:
      toggleFullScreen();
      break;
    case A::leaveFullScreen:
      setFullScreen(false);
      break;
    case A::leavePlayer:
      exitInlinePlayer();
      break;
    case A::togglePlay:
      controller_.togglePlay();
      break;
    case A::seekBack:
      seekBy(-10000);
      break;
    case A::seekForward:
      seekBy(10000);
      break;
    case A::volumeUp:
      (void)controller_.setVolume(volumeKeys_.up(controller_.volume()));
      break;
    case A::volumeDown:
      (void)controller_.setVolume(volumeKeys_.down(controller_.volume()));
      break;
    case A::toggleMute:
      (void)controller_.setVolume(volumeKeys_.toggleMute(controller_.volume()));
      break;
  }
  return true;
}

void VrVideoLobbyPlayback::setTheaterMode(bool on) {
  if (on == theaterMode_) return;
  theaterMode_ = on;
  Q_EMIT changed();
}

void VrVideoLobbyPlayback::setTheaterBrightness(double value) {
  if (value == theaterBrightness_) return;
  theaterBrightness_ = value;
  Q_EMIT changed();
}

}  // namespace app::features::vr_video::lobby
