#include "app/features/vr_video/mpv_engine.h"

#include <mpv/client.h>

#include <QDir>
#include <QMetaObject>
#include <QPointer>
#include <QUrl>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <vector>

namespace app::features::vr_video {

namespace {

// Reply ids of the observed properties.
enum Observed : std::uint64_t {
  kTimePos = 1,
  kDuration,
  kPause,
  kPausedForCache,
  kIdleActive,
  kEofReached,
  kWidth,
  kHeight,
};

PlayerError engine_error(const char* what, int code) {
  return {PlayerError::Kind::Engine, QString::fromUtf8(what) + QStringLiteral(": ") +
                                         QString::fromUtf8(mpv_error_string(code))};
}

Duration from_seconds(double seconds) {
  if (!std::isfinite(seconds) || seconds < 0) return Duration{0};
  return Duration{static_cast<long long>(std::min(seconds, 1e9) * 1e6)};
}

PlayerResult command(mpv_handle* handle, std::vector<QByteArray> words, const char* what) {
  std::vector<const char*> args;
  for (const auto& w : words) args.push_back(w.constData());
  args.push_back(nullptr);
  if (const int code = mpv_command(handle, args.data()); code < 0) {
    return tl::unexpected(engine_error(what, code));
  }
  return {};
}

PlayerResult set_double(mpv_handle* handle, const char* name, double value) {
  if (const int code = mpv_set_property(handle, name, MPV_FORMAT_DOUBLE, &value); code < 0) {
    return tl::unexpected(engine_error(name, code));
  }
  return {};
}

}  // namespace

MpvHandle::~MpvHandle() {
  if (handle_ != nullptr) mpv_terminate_destroy(handle_);
}

tl::expected<QString, PlayerError> engine_media(const QString& source) {
  const QString text = source.trimmed();
  const auto refuse = [&] {
    return tl::unexpected(PlayerError{PlayerError::Kind::Unsupported,
                                      QStringLiteral("Unsupported video source: ") + text});
  };
  if (text.isEmpty()) return refuse();
  if (text.startsWith(QLatin1Char('/'))) return text;
  const QUrl url(text, QUrl::StrictMode);
  if (!url.isValid()) return refuse();
  const QString scheme = url.scheme().toLower();
  if (scheme == QLatin1String("file")) {
    const QString path = url.toLocalFile();
    if (!url.host().isEmpty() || !QDir::isAbsolutePath(path)) return refuse();
    return path;
  }
  if ((scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
       scheme == QLatin1String("rtsp")) &&
      !url.host().isEmpty()) {
    return text;
  }
  return refuse();
}

tl::expected<std::unique_ptr<MpvEngine>, PlayerError> MpvEngine::create(
    const MpvEngineOptions& options) {
  // libmpv parses numbers with the C locale and refuses to start under any other.
  std::setlocale(LC_NUMERIC, "C");
  mpv_handle* raw = mpv_create();
  if (raw == nullptr) {
    return tl::unexpected(PlayerError{PlayerError::Kind::Engine,
                                      QStringLiteral("The video engine could not be created")});
  }
  auto handle = std::make_shared<MpvHandle>(raw);
  const QByteArray vo = options.videoOutput.toUtf8();
  const QByteArray hwdec = options.hardwareDecoding.toUtf8();
  const QByteArray title = options.title.toUtf8();
  const std::pair<const char*, const char*> settings[] = {
      {"vo", vo.constData()},
      {"hwdec", hwdec.constData()},
      {"title", title.constData()},
      // Nothing of the user's mpv set-up, no scripts, no downloaders, no key bindings.
      {"config", "no"},
      {"load-scripts", "no"},
      {"ytdl", "no"},
      {"input-default-bindings", "no"},
      {"input-vo-keyboard", "no"},
      {"osc", "no"},
      {"terminal", "no"},
      {"audio-display", "no"},
      {"idle", "yes"},
      {"keep-open", "yes"},
      {"keepaspect", options.keepAspect ? "yes" : "no"},
      {"demuxer-max-bytes", "33554432"},
      // A frame is handed to the drawing item when it is due, not early: otherwise the render
      // call waits for it on Qt Quick's render thread, which then starts the next frame late
      // and makes libmpv drop frames on a loaded machine.
      {"video-timing-offset", "0"},
      // Frames converted in memory (see `MpvItem`) go through libswscale's own converters,
      // which cost a fraction of zimg's dithered ones.
      {"sws-allow-zimg", "no"},
      {"sws-fast", "yes"},
      {"sws-scaler", "fast-bilinear"},
      {"demuxer-lavf-o", "protocol_whitelist=[udp,rtp,tcp,tls,data,file,http,https,crypto]"},
  };
  for (const auto& [name, value] : settings) {
    if (const int code = mpv_set_option_string(raw, name, value); code < 0) {
      return tl::unexpected(engine_error(name, code));
    }
  }
  if (const int code = mpv_initialize(raw); code < 0) {
    return tl::unexpected(engine_error("initialize", code));
  }
  mpv_request_log_messages(raw, "error");
  mpv_observe_property(raw, kTimePos, "time-pos", MPV_FORMAT_DOUBLE);
  mpv_observe_property(raw, kDuration, "duration", MPV_FORMAT_DOUBLE);
  mpv_observe_property(raw, kPause, "pause", MPV_FORMAT_FLAG);
  mpv_observe_property(raw, kPausedForCache, "paused-for-cache", MPV_FORMAT_FLAG);
  mpv_observe_property(raw, kIdleActive, "idle-active", MPV_FORMAT_FLAG);
  mpv_observe_property(raw, kEofReached, "eof-reached", MPV_FORMAT_FLAG);
  mpv_observe_property(raw, kWidth, "width", MPV_FORMAT_INT64);
  mpv_observe_property(raw, kHeight, "height", MPV_FORMAT_INT64);
  return std::unique_ptr<MpvEngine>(
      new MpvEngine(std::move(handle), options.videoOutput != QLatin1String("libmpv")));
}

MpvEngine::MpvEngine(std::shared_ptr<MpvHandle> handle, bool outputReady)
    : handle_(std::move(handle)), outputReady_(outputReady) {
  // The wake-up comes from libmpv's threads; the events are read on the UI thread. A queued
  // call to an engine that is gone by then is dropped by Qt.
  mpv_set_wakeup_callback(
      handle_->get(),
      [](void* self) {
        QMetaObject::invokeMethod(static_cast<MpvEngine*>(self), &MpvEngine::drainEvents,
                                  Qt::QueuedConnection);
      },
      this);
}

MpvEngine::~MpvEngine() {
  mpv_set_wakeup_callback(handle_->get(), nullptr, nullptr);
  stop();
}

PlayerResult MpvEngine::open(const QString& source, bool autoPlay) {
  auto media = engine_media(source);
  if (!media) return tl::unexpected(media.error());
  if (!outputReady_) {
    waiting_ = std::make_pair(*media, autoPlay);
    return {};
  }
  return load(*media, autoPlay);
}

PlayerResult MpvEngine::load(const QString& media, bool autoPlay) {
  int pause = autoPlay ? 0 : 1;
  mpv_set_property(handle_->get(), "pause", MPV_FORMAT_FLAG, &pause);
  atEnd_ = false;
  loaded_ = media;
  return command(handle_->get(), {"loadfile", media.toUtf8(), "replace"}, "open");
}

void MpvEngine::setOutputReady() {
  if (outputReady_) return;
  outputReady_ = true;
  if (auto waiting = std::exchange(waiting_, std::nullopt)) {
    if (auto loaded = load(waiting->first, waiting->second); !loaded) {
      Q_EMIT errorOccurred(loaded.error().text);
    }
  }
}

void MpvEngine::play() {
  // At the end the file is played again from its start, as a player's play button does.
  if (atEnd_) (void)seek(Duration{0});
  int pause = 0;
  mpv_set_property(handle_->get(), "pause", MPV_FORMAT_FLAG, &pause);
}

void MpvEngine::pause() {
  int pause = 1;
  mpv_set_property(handle_->get(), "pause", MPV_FORMAT_FLAG, &pause);
}

PlayerResult MpvEngine::seek(Duration position) {
  const QByteArray seconds = QByteArray::number(position.count() / 1e6, 'f', 6);
  return command(handle_->get(), {"seek", seconds, "absolute+exact"}, "seek");
}

PlayerResult MpvEngine::setVolume(double volume) {
  return set_double(handle_->get(), "volume", std::clamp(volume, 0.0, 100.0));
}

PlayerResult MpvEngine::setRate(double speed) {
  return set_double(handle_->get(), "speed", std::clamp(speed, 0.25, 3.0));
}

void MpvEngine::restoreVideo() {
  // libmpv ends the file when its only output goes, so the file is opened again where it was,
  // keeping its pause state.
  if (loaded_.isEmpty()) return;
  const QByteArray start = "start=" + QByteArray::number(position_.count() / 1e6, 'f', 6);
  (void)command(handle_->get(), {"loadfile", loaded_.toUtf8(), "replace", start}, "reopen");
}

PlayerResult MpvEngine::setShaders(const QStringList& paths) {
  // A node list, so that no character of a path is read as a list separator.
  std::vector<QByteArray> bytes;
  for (const auto& p : paths) bytes.push_back(p.toUtf8());
  std::vector<mpv_node> items(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    items[i].format = MPV_FORMAT_STRING;
    items[i].u.string = const_cast<char*>(bytes[i].constData());
  }
  mpv_node_list list{static_cast<int>(items.size()), items.data(), nullptr};
  mpv_node node;
  node.format = MPV_FORMAT_NODE_ARRAY;
  node.u.list = &list;
  if (const int code = mpv_set_property(handle_->get(), "glsl-shaders", MPV_FORMAT_NODE, &node);
      code < 0) {
    return tl::unexpected(engine_error("glsl-shaders", code));
  }
  return {};
}

void MpvEngine::stop() {
  waiting_.reset();
  loaded_.clear();
  (void)command(handle_->get(), {"stop"}, "stop");
}

void MpvEngine::updatePlaying() {
  const bool playing = !paused_ && !idle_;
  if (playing != playing_) {
    playing_ = playing;
    Q_EMIT playingChanged(playing_);
  }
}

void MpvEngine::drainEvents() {
  // Bounded, so that a flood of events cannot hold the UI thread; the rest comes next turn.
  for (int i = 0; i < 256; ++i) {
    mpv_event* event = mpv_wait_event(handle_->get(), 0);
    if (event == nullptr || event->event_id == MPV_EVENT_NONE) return;
    switch (event->event_id) {
      case MPV_EVENT_LOG_MESSAGE: {
        const auto* msg = static_cast<mpv_event_log_message*>(event->data);
        Q_EMIT logMessage(QString::fromUtf8(msg->prefix), QString::fromUtf8(msg->text).trimmed());
        break;
      }
      case MPV_EVENT_END_FILE: {
        const auto* end = static_cast<mpv_event_end_file*>(event->data);
        if (end->reason == MPV_END_FILE_REASON_ERROR) {
          Q_EMIT errorOccurred(QString::fromUtf8(mpv_error_string(end->error)));
        }
        break;
      }
      case MPV_EVENT_PROPERTY_CHANGE: {
        const auto* prop = static_cast<mpv_event_property*>(event->data);
        const bool has = prop->format != MPV_FORMAT_NONE;
        switch (event->reply_userdata) {
          case kTimePos:
            if (has) {
              position_ = from_seconds(*static_cast<double*>(prop->data));
              Q_EMIT positionChanged(position_);
            }
            break;
          case kDuration: {
            const Duration d = has ? from_seconds(*static_cast<double*>(prop->data)) : Duration{0};
            if (d != duration_) {
              duration_ = d;
              Q_EMIT durationChanged(duration_);
            }
            break;
          }
          case kPause:
            paused_ = has && *static_cast<int*>(prop->data) != 0;
            updatePlaying();
            break;
          case kIdleActive:
            idle_ = has && *static_cast<int*>(prop->data) != 0;
            updatePlaying();
            break;
          case kPausedForCache: {
            const bool buffering = has && *static_cast<int*>(prop->data) != 0;
            if (buffering != buffering_) {
              buffering_ = buffering;
              Q_EMIT bufferingChanged(buffering_);
            }
            break;
          }
          case kEofReached: {
            const bool end = has && *static_cast<int*>(prop->data) != 0;
            if (end && !atEnd_) {
              atEnd_ = true;
              Q_EMIT endReached();
            } else if (!end) {
              atEnd_ = false;
            }
            break;
          }
          case kWidth:
          case kHeight: {
            const int value = has ? static_cast<int>(std::clamp<std::int64_t>(
                                        *static_cast<std::int64_t*>(prop->data), 0, 1 << 16))
                                  : 0;
            QSize size = videoSize_;
            if (event->reply_userdata == kWidth) {
              size.setWidth(value);
            } else {
              size.setHeight(value);
            }
            if (size != videoSize_) {
              videoSize_ = size;
              Q_EMIT videoSizeChanged(videoSize_);
            }
            break;
          }
          default:
            break;
        }
        break;
      }
      default:
        break;
    }
  }
  // More were waiting: read them on the next turn of the event loop.
  QMetaObject::invokeMethod(this, &MpvEngine::drainEvents, Qt::QueuedConnection);
}

}  // namespace app::features::vr_video
