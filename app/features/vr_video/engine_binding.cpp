#include "app/features/vr_video/engine_binding.h"

#include "app/core/dialogs/presenters.h"
#include "app/core/logging/log_redaction.h"
#include "app/services/localized_text.h"

namespace app::features::vr_video {

EngineBinding::EngineBinding(const void* owner, MpvEngine& engine, Hooks hooks)
    : owner_(owner), engine_(engine), hooks_(std::move(hooks)) {
  const auto report = [this](PlaybackReport r) {
    if (controller_) controller_->updatePlaybackState(r);
  };
  engineConnections_.push_back(QObject::connect(&engine_, &MpvEngine::positionChanged,
                                                [report](Duration p) { report({.position = p}); }));
  engineConnections_.push_back(QObject::connect(&engine_, &MpvEngine::durationChanged,
                                                [report](Duration d) { report({.duration = d}); }));
  engineConnections_.push_back(
      QObject::connect(&engine_, &MpvEngine::playingChanged, [this, report](bool playing) {
        report({.isPlaying = playing});
        if (hooks_.activityChanged) hooks_.activityChanged();
      }));
  engineConnections_.push_back(
      QObject::connect(&engine_, &MpvEngine::bufferingChanged, [this, report](bool buffering) {
        report({.isBuffering = buffering});
        if (hooks_.activityChanged) hooks_.activityChanged();
      }));
  engineConnections_.push_back(QObject::connect(
      &engine_, &MpvEngine::logMessage, [this](const QString& prefix, const QString& text) {
        // Stream addresses in the engine's lines can carry access tokens.
        if (hooks_.log) {
          hooks_.log(core::logging::redact_secrets(QStringLiteral("[MPV LOG] ") + prefix +
                                                   QStringLiteral(": ") + text));
        }
      }));
  engineConnections_.push_back(
      QObject::connect(&engine_, &MpvEngine::errorOccurred, [this](const QString& text) {
        if (hooks_.log)
          hooks_.log(core::logging::redact_secrets(QStringLiteral("[MPV ERROR] ") + text));
        // A stream that cannot play would otherwise stay black at 00:00.
        core::dialogs::UI::presentError(services::localized("videoPlaybackFailed",
                                                            "This video cannot be played: {error}",
                                                            {core::logging::redact_secrets(text)}));
      }));
}

EngineBinding::~EngineBinding() {
  for (auto& c : engineConnections_) QObject::disconnect(c);
  bind(nullptr);
}

void EngineBinding::bind(Vr360PlayerController* controller) {
  if (controller_) controller_->detachDesktopPlayer(owner_);
  controller_ = controller;
  if (controller_) controller_->attachDesktopPlayer(callbacks());
}

PlayerResult EngineBinding::open(const QString& source, bool autoPlay) {
  if (source.trimmed().isEmpty()) return {};
  lastOpened_ = source;
  if (auto opened = engine_.open(source, autoPlay); !opened) return opened;
  if (controller_) {
    (void)engine_.setVolume(controller_->volume() * 100.0);
    (void)engine_.setRate(controller_->playbackSpeed());
  }
  if (hooks_.opened) hooks_.opened();
  return {};
}

void EngineBinding::openControllerSource() {
  if (!controller_) return;
  const QString source = controller_->sourceText();
  if (source.trimmed().isEmpty() || source == lastOpened_) return;
  if (auto opened = open(source, controller_->isPlaying()); !opened && hooks_.log) {
    hooks_.log(core::logging::redact_secrets(opened.error().text));
  }
}

AttachedPlayer EngineBinding::callbacks() {
  AttachedPlayer player;
  player.owner = owner_;
  player.open = [this](const QString& source, bool autoPlay) { return open(source, autoPlay); };
  player.play = [this] { engine_.play(); };
  player.pause = [this] { engine_.pause(); };
  player.seek = [this](Duration position) -> PlayerResult {
    if (auto sought = engine_.seek(position); !sought) return sought;
    if (hooks_.sought) hooks_.sought();
    return {};
  };
  player.setVolume = [this](double volume) { return engine_.setVolume(volume * 100.0); };
  player.setRate = [this](double speed) { return engine_.setRate(speed); };
  // The engine itself belongs to the view, which ends it when it goes.
  player.dispose = [this] {
    if (hooks_.disposed) hooks_.disposed();
  };
  return player;
}

}  // namespace app::features::vr_video
