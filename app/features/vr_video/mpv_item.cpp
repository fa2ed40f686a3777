#include "app/features/vr_video/mpv_item.h"

#include <mpv/client.h>
#include <mpv/render_gl.h>

#include <QHash>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QPointer>
#include <QQuickWindow>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace app::features::vr_video {

namespace {

// libmpv says "a new frame is ready" from its own threads, and a renderer can outlive its item
// for a moment: the message goes through this UI-thread object, which knows the living items.
class FrameRelay : public QObject {
 public:
  static FrameRelay& instance() {
    static FrameRelay* relay = new FrameRelay;
    return *relay;
  }
  quint64 add(MpvItem* item) {
    const quint64 id = ++next_;
    items_.insert(id, item);
    return id;
  }
  void remove(quint64 id) { items_.remove(id); }
  void poke(quint64 id) {
    QMetaObject::invokeMethod(
        this,
        [this, id] {
          if (auto item = items_.value(id)) item->update();
        },
        Qt::QueuedConnection);
  }
  void drawn(quint64 id, std::function<void(MpvItem*)> done) {
    QMetaObject::invokeMethod(
        this,
        [this, id, done = std::move(done)] {
          if (auto item = items_.value(id)) done(item);
        },
        Qt::QueuedConnection);
  }

 private:
  std::atomic<quint64> next_{0};
  QHash<quint64, QPointer<MpvItem>> items_;
};

void* proc_address(void*, const char* name) {
  QOpenGLContext* context = QOpenGLContext::currentContext();
  return context ? reinterpret_cast<void*>(context->getProcAddress(name)) : nullptr;
}

}  // namespace

// Lives on the render thread; holds the handle so that the engine stays until the render
// context that uses it is freed.
class MpvRenderer : public QQuickFramebufferObject::Renderer {
 public:
  MpvRenderer(std::shared_ptr<MpvHandle> handle, quint64 relayId)
      : handle_(std::move(handle)), relayId_(relayId) {}

  ~MpvRenderer() override {
    if (context_ != nullptr) {
      mpv_render_context_set_update_callback(context_, nullptr, nullptr);
      mpv_render_context_free(context_);
    }
  }

  QOpenGLFramebufferObject* createFramebufferObject(const QSize& size) override {
    const QSize s = wanted_.isEmpty() ? size : wanted_;
    current_ = s.expandedTo(QSize(1, 1));
    QOpenGLFramebufferObjectFormat format;
    format.setAttachment(QOpenGLFramebufferObject::NoAttachment);
    return new QOpenGLFramebufferObject(current_, format);
  }

  void synchronize(QQuickFramebufferObject* item) override {
    auto* mpv = static_cast<MpvItem*>(item);
    const QSize limit = mpv->frameLimit();
    const QSize wanted = limit.isEmpty() ? QSize() : MpvItem::fitted(mpv->videoSize(), limit);
    if (wanted != wanted_) {
      wanted_ = wanted;
      if (!wanted_.isEmpty() && wanted_ != current_) invalidateFramebufferObject();
    }
  }

  void render() override {
    if (handle_ == nullptr || (context_ == nullptr && !create())) return;
    QOpenGLFramebufferObject* fbo = framebufferObject();
    mpv_opengl_fbo target{static_cast<int>(fbo->handle()), fbo->width(), fbo->height(), 0};
    int flip = 0;
    mpv_render_param params[] = {{MPV_RENDER_PARAM_OPENGL_FBO, &target},
                                 {MPV_RENDER_PARAM_FLIP_Y, &flip},
                                 {MPV_RENDER_PARAM_INVALID, nullptr}};
    mpv_render_context_render(context_, params);
    FrameRelay::instance().drawn(relayId_, [](MpvItem* item) { item->frameDrawn(); });
  }

 private:
  bool create() {
    mpv_opengl_init_params gl{proc_address, nullptr};
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_OPENGL)},
        {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &gl},
        {MPV_RENDER_PARAM_INVALID, nullptr}};
    if (mpv_render_context_create(&context_, handle_->get(), params) < 0) {
      context_ = nullptr;
      return false;
    }
    mpv_render_context_set_update_callback(
        context_, [](void* id) { FrameRelay::instance().poke(reinterpret_cast<quint64>(id)); },
        reinterpret_cast<void*>(relayId_));
    FrameRelay::instance().drawn(relayId_, [](MpvItem* item) {
      if (item->engine() != nullptr) item->engine()->setOutputReady();
    });
    return true;
  }

  std::shared_ptr<MpvHandle> handle_;
  quint64 relayId_;
  mpv_render_context* context_ = nullptr;
  QSize wanted_;
  QSize current_;
};

MpvItem::MpvItem(QQuickItem* parent) : QQuickFramebufferObject(parent) {
  // Without a flip libmpv leaves the frame's top row first in the framebuffer's memory, which
  // is how Qt Quick samples a texture: neither the item nor a shader effect mirrors it.
  setMirrorVertically(false);
  relayId_ = FrameRelay::instance().add(this);
  auto created = MpvEngine::create({.title = title_});
  if (!created) {
    error_ = created.error().text;
    return;
  }
  engine_ = std::move(*created);
  connect(engine_.get(), &MpvEngine::videoSizeChanged, this, [this] {
    Q_EMIT videoSizeChanged();
    update();
  });
}

MpvItem::~MpvItem() { FrameRelay::instance().remove(relayId_); }

void MpvItem::setTitle(const QString& title) {
  if (title == title_) return;
  title_ = title;
  if (engine_) {
    mpv_set_property_string(engine_->handle()->get(), "title", title_.toUtf8().constData());
  }
  Q_EMIT titleChanged();
}

void MpvItem::setStretch(bool on) {
  if (on == stretch_) return;
  stretch_ = on;
  if (engine_) mpv_set_property_string(engine_->handle()->get(), "keepaspect", on ? "no" : "yes");
  Q_EMIT stretchChanged();
  update();
}

void MpvItem::setFrameLimit(QSize limit) {
  if (limit == frameLimit_) return;
  frameLimit_ = limit;
  Q_EMIT frameLimitChanged();
  update();
}

QSize MpvItem::frameSize() const {
  if (frameLimit_.isEmpty()) {
    const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    return (size() * dpr).toSize();
  }
  const QSize fit = fitted(videoSize(), frameLimit_);
  if (fit.isEmpty()) {
    const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    return (size() * dpr).toSize();
  }
  return fit;
}

QSize MpvItem::fitted(QSize video, QSize limit) {
  // Until the video's size is known the frame follows the item.
  if (video.width() <= 0 || video.height() <= 0) return QSize();
  const double s = std::min({static_cast<double>(limit.width()) / video.width(),
                             static_cast<double>(limit.height()) / video.height(), 1.0});
  return QSize(std::max(static_cast<int>(std::lround(video.width() * s)), 1),
               std::max(static_cast<int>(std::lround(video.height() * s)), 1));
}

QQuickFramebufferObject::Renderer* MpvItem::createRenderer() const {
  // Without an engine the renderer draws nothing.
  return new MpvRenderer(engine_ ? engine_->handle() : nullptr, relayId_);
}

void MpvItem::frameDrawn() {
  ++framesDrawn_;
  Q_EMIT framesDrawnChanged();
}

}  // namespace app::features::vr_video
