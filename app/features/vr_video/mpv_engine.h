#pragma once
// One libmpv player: its options, the sources it opens, the commands the views send and the
// state it reports, on the UI thread. Pictures are drawn by `MpvItem` through the shared handle.

#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>

#include <tl/expected.hpp>

#include "app/features/vr_video/player_controller.h"

struct mpv_handle;

namespace app::features::vr_video {

/// The libmpv handle, shared by the engine and the renderers that draw from it, so that the
/// last of them ends the player.
class MpvHandle {
 public:
  explicit MpvHandle(mpv_handle* handle) : handle_(handle) {}
  ~MpvHandle();
  MpvHandle(const MpvHandle&) = delete;
  MpvHandle& operator=(const MpvHandle&) = delete;
  mpv_handle* get() const { return handle_; }

 private:
  mpv_handle* handle_;
};

struct MpvEngineOptions {
  QString title = QStringLiteral("vr360_player");
  /// "libmpv" draws through a render context; "null" decodes without one (tests, benchmarks).
  QString videoOutput = QStringLiteral("libmpv");
  /// "auto-copy" for the desktop view; "no" where decoding must stay in software.
  QString hardwareDecoding = QStringLiteral("auto-copy");
  /// The hook path stretches the projected frame over the whole output.
  bool keepAspect = true;
};

/// The media text that the engine is given for a source: a "file" URI becomes its path, an
/// absolute path and an "http", "https" or "rtsp" URL are kept; anything else (other schemes,
/// relative paths, blank text) is refused, so that no other input of libmpv is reachable.
tl::expected<QString, PlayerError> engine_media(const QString& source);

class MpvEngine : public QObject {
  Q_OBJECT

 public:
  static tl::expected<std::unique_ptr<MpvEngine>, PlayerError> create(
      const MpvEngineOptions& options = {});
  ~MpvEngine() override;

  std::shared_ptr<MpvHandle> handle() const { return handle_; }

  /// Opens `source` (see `engine_media`), playing at once when `autoPlay`. Until the video
  /// output is ready the source waits, since libmpv drops the video of a file opened before.
  PlayerResult open(const QString& source, bool autoPlay = true);
  /// Whether a file opened now gets its video output: at once without a render context, else
  /// once the drawing item has made one.
  bool outputReady() const { return outputReady_; }
  /// Called by the drawing item once its render context exists; opens a waiting source.
  void setOutputReady();
  void play();
  void pause();
  PlayerResult seek(Duration position);
  /// 0 to 100.
  PlayerResult setVolume(double volume);
  PlayerResult setRate(double speed);
  /// Gives the video back its output after libmpv turned it off with a render context that went:
  /// the file is opened again at its position.
  void restoreVideo();
  /// The user shaders; an empty list removes them.
  PlayerResult setShaders(const QStringList& paths);
  void stop();

  QSize videoSize() const { return videoSize_; }
  bool isPlaying() const { return playing_; }
  bool isBuffering() const { return buffering_; }
  bool atEnd() const { return atEnd_; }
  Duration position() const { return position_; }
  Duration duration() const { return duration_; }

 Q_SIGNALS:
  void positionChanged(app::features::vr_video::Duration position);
  void durationChanged(app::features::vr_video::Duration duration);
  void playingChanged(bool playing);
  void bufferingChanged(bool buffering);
  void videoSizeChanged(QSize size);
  /// The file reached its end; the last frame stays and the player pauses.
  void endReached();
  void errorOccurred(const QString& text);
  void logMessage(const QString& prefix, const QString& text);

 private:
  MpvEngine(std::shared_ptr<MpvHandle> handle, bool outputReady);
  void drainEvents();
  PlayerResult load(const QString& media, bool autoPlay);
  void updatePlaying();

  std::shared_ptr<MpvHandle> handle_;
  bool outputReady_ = true;
  std::optional<std::pair<QString, bool>> waiting_;
  QString loaded_;
  QSize videoSize_{0, 0};
  bool paused_ = true;
  bool idle_ = true;
  bool playing_ = false;
  bool buffering_ = false;
  bool atEnd_ = false;
  Duration position_{0};
  Duration duration_{0};
};

}  // namespace app::features::vr_video
