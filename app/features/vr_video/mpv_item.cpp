#include "app/features/vr_video/mpv_item.h"

#include <mpv/client.h>
#include <mpv/render_gl.h>

#include <QCoreApplication>
#include <QHash>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QPointer>
#include <QQuickWindow>
#include <QSGSimpleTextureNode>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>

#include "app/core/locator.h"

namespace app::features::vr_video {

namespace {

// libmpv says "a new frame is ready" from its own threads, and a renderer can outlive its item
// for a moment: the message goes through this UI-thread object, which knows the living items.
class FrameRelay : public QObject {
 public:
  static FrameRelay& instance() {
    return core::Locator::instance().get_or_add<FrameRelay>(QStringLiteral("FrameRelay"), [] {
      // libmpv's thread may be the first to ask: the relay delivers on the UI thread.
      auto relay = std::make_unique<FrameRelay>();
      if (auto* app = QCoreApplication::instance()) relay->moveToThread(app->thread());
      return relay;
    });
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

// Mesa's rasterizers that run on the processor.
bool software_opengl(QOpenGLFunctions& gl) {
  const auto* name = reinterpret_cast<const char*>(gl.glGetString(GL_RENDERER));
  if (name == nullptr) return false;
  const QByteArray renderer(name);
  return renderer.contains("llvmpipe") || renderer.contains("softpipe") ||
         renderer.contains("Software Rasterizer");
}

// libmpv wants the rows of a frame in memory on 64-byte boundaries for its fast paths.
constexpr std::size_t kRowAlignment = 64;

struct FreeMemory {
  void operator()(void* p) const { std::free(p); }
};

}  // namespace

// Lives on the render thread; holds the handle so that the engine stays until the render
// context that uses it is freed.
class MpvRenderer : public QQuickFramebufferObject::Renderer {
 public:
  MpvRenderer(std::shared_ptr<MpvHandle> handle, quint64 relayId)
      : handle_(std::move(handle)), relayId_(relayId) {}

  ~MpvRenderer() override { release(); }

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
    userShaders_ = mpv->userShaders();
  }

  void render() override {
    if (handle_ == nullptr) return;
    QOpenGLFunctions& gl = *QOpenGLContext::currentContext()->functions();
    if (!softwareKnown_) {
      software_ = software_opengl(gl);
      softwareKnown_ = true;
    }
    const bool inMemory = software_ && !userShaders_;
    if (context_ != nullptr && inMemory != inMemory_) {
      // libmpv ends the file when its render context goes; the engine opens it again.
      release();
      FrameRelay::instance().drawn(relayId_, [](MpvItem* item) {
        if (item->engine() != nullptr) item->engine()->restoreVideo();
      });
    }
    if (context_ == nullptr && !create(inMemory)) return;
    QOpenGLFramebufferObject* fbo = framebufferObject();
    if (inMemory_) {
      renderInMemory(gl, *fbo);
    } else {
      mpv_opengl_fbo target{static_cast<int>(fbo->handle()), fbo->width(), fbo->height(), 0};
      int flip = 0;
      mpv_render_param params[] = {{MPV_RENDER_PARAM_OPENGL_FBO, &target},
                                   {MPV_RENDER_PARAM_FLIP_Y, &flip},
                                   {MPV_RENDER_PARAM_INVALID, nullptr}};
      mpv_render_context_render(context_, params);
    }
    FrameRelay::instance().drawn(relayId_, [](MpvItem* item) { item->frameDrawn(); });
  }

 private:
  bool create(bool inMemory) {
    mpv_opengl_init_params gl{proc_address, nullptr};
    mpv_render_param openGl[] = {
        {MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_OPENGL)},
        {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &gl},
        {MPV_RENDER_PARAM_INVALID, nullptr}};
    mpv_render_param memory[] = {
        {MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_SW)},
        {MPV_RENDER_PARAM_INVALID, nullptr}};
    if (mpv_render_context_create(&context_, handle_->get(), inMemory ? memory : openGl) < 0) {
      context_ = nullptr;
      return false;
    }
    inMemory_ = inMemory;
    mpv_render_context_set_update_callback(
        context_, [](void* id) { FrameRelay::instance().poke(reinterpret_cast<quint64>(id)); },
        reinterpret_cast<void*>(relayId_));
    FrameRelay::instance().drawn(relayId_, [](MpvItem* item) {
      if (item->engine() != nullptr) item->engine()->setOutputReady();
    });
    return true;
  }

  void release() {
    if (context_ == nullptr) return;
    mpv_render_context_set_update_callback(context_, nullptr, nullptr);
    mpv_render_context_free(context_);
    context_ = nullptr;
  }

  // libmpv writes the frame as RGB into memory at the framebuffer's size; the texture takes it
  // as it is (four bytes a pixel, rows padded), and its fourth byte is read as opaque.
  void renderInMemory(QOpenGLFunctions& gl, QOpenGLFramebufferObject& fbo) {
    int size[2] = {fbo.width(), fbo.height()};
    std::size_t stride =
        (std::size_t(size[0]) * 4 + kRowAlignment - 1) / kRowAlignment * kRowAlignment;
    const std::size_t bytes = stride * std::size_t(size[1]);
    if (bytes > pixelBytes_) {
      pixels_.reset(std::aligned_alloc(kRowAlignment, bytes));
      pixelBytes_ = pixels_ ? bytes : 0;
      if (!pixels_) return;
    }
    char format[] = "rgb0";
    mpv_render_param params[] = {{MPV_RENDER_PARAM_SW_SIZE, size},
                                 {MPV_RENDER_PARAM_SW_FORMAT, format},
                                 {MPV_RENDER_PARAM_SW_STRIDE, &stride},
                                 {MPV_RENDER_PARAM_SW_POINTER, pixels_.get()},
                                 {MPV_RENDER_PARAM_INVALID, nullptr}};
    if (mpv_render_context_render(context_, params) < 0) return;
    gl.glBindTexture(GL_TEXTURE_2D, fbo.texture());
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ONE);
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gl.glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<int>(stride / 4));
    gl.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, size[0], size[1], GL_RGBA, GL_UNSIGNED_BYTE,
                       pixels_.get());
    gl.glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    gl.glBindTexture(GL_TEXTURE_2D, 0);
  }

  std::shared_ptr<MpvHandle> handle_;
  quint64 relayId_;
  mpv_render_context* context_ = nullptr;
  QSize wanted_;
  QSize current_;
  bool userShaders_ = false;
  bool softwareKnown_ = false;
  bool software_ = false;
  bool inMemory_ = false;
  std::unique_ptr<void, FreeMemory> pixels_;
  std::size_t pixelBytes_ = 0;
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

void MpvItem::setShowFrame(bool on) {
  if (on == showFrame_) return;
  showFrame_ = on;
  Q_EMIT showFrameChanged();
  update();
}

void MpvItem::setUserShaders(bool on) {
  if (on == userShaders_) return;
  userShaders_ = on;
  Q_EMIT userShadersChanged();
  update();
}

void MpvItem::setFrameLimit(QSize limit) {
  if (limit == frameLimit_) return;
  frameLimit_ = limit;
  // A framebuffer that followed the item would be made anew on every frame, its size differing
  // from the item's; the renderer makes one whenever the limited size changes.
  setTextureFollowsItemSize(limit.isEmpty());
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

QSGNode* MpvItem::updatePaintNode(QSGNode* node, UpdatePaintNodeData* data) {
  node = QQuickFramebufferObject::updatePaintNode(node, data);
  // The node still renders the frame and hands it out as a texture; it only covers no area.
  if (auto* texture = dynamic_cast<QSGSimpleTextureNode*>(node); texture && !showFrame_) {
    texture->setRect(QRectF());
  }
  return node;
}

void MpvItem::frameDrawn() {
  ++framesDrawn_;
  Q_EMIT framesDrawnChanged();
}

}  // namespace app::features::vr_video
