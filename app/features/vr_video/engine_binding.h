#pragma once
// Ties one engine to one controller: the engine's reports go to the controller's playback state,
// and the controller's requests go to the engine through the attached-player callbacks. Both the
// desktop view and the scene video use it, each as its own owner.

#include <QMetaObject>
#include <QPointer>

#include <functional>
#include <vector>

#include "app/features/vr_video/mpv_engine.h"
#include "app/features/vr_video/player_controller.h"

namespace app::features::vr_video {

class EngineBinding {
 public:
  struct Hooks {
    /// Runs after `open` handed the source to the engine.
    std::function<void()> opened;
    /// Runs after a seek, so that the view can show the new frame.
    std::function<void()> sought;
    /// Runs on the engine's play and buffering changes.
    std::function<void()> activityChanged;
    /// Runs for every engine log line and error, already prefixed.
    std::function<void(const QString&)> log;
    /// Runs when the controller is disposed while this engine is attached.
    std::function<void()> disposed;
  };

  /// `owner` is the view that attaches itself; `engine` outlives the binding.
  EngineBinding(const void* owner, MpvEngine& engine, Hooks hooks);
  ~EngineBinding();
  EngineBinding(const EngineBinding&) = delete;
  EngineBinding& operator=(const EngineBinding&) = delete;

  /// Detaches from the current controller (as owner) and attaches to `controller` (may be null).
  void bind(Vr360PlayerController* controller);
  Vr360PlayerController* controller() const { return controller_; }

  /// Opens `source` with the controller's volume and speed; the last source handed over stays
  /// known, so that a view opens each new source once.
  PlayerResult open(const QString& source, bool autoPlay);
  const QString& lastOpened() const { return lastOpened_; }
  /// Opens the controller's source when it is set and not the one opened last, playing when the
  /// controller plays; a refused source is logged through the hooks.
  void openControllerSource();

 private:
  AttachedPlayer callbacks();

  const void* owner_;
  MpvEngine& engine_;
  Hooks hooks_;
  QPointer<Vr360PlayerController> controller_;
  std::vector<QMetaObject::Connection> engineConnections_;
  QString lastOpened_;
};

}  // namespace app::features::vr_video
