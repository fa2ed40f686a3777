#pragma once
// A Qt Quick item that draws its own libmpv player into a framebuffer object's texture. Qt Quick
// must run on OpenGL for it; the item is also a texture provider, so a shader effect or a 3D
// texture can sample the frame without copying it. On a GPU libmpv draws through its OpenGL
// render API; when OpenGL itself runs on the processor (llvmpipe), libmpv converts the frame in
// memory and the item uploads it, since libswscale's converter costs a fraction of the
// rasterizer's shader for each pixel.

#include <QtQml/qqmlregistration.h>
#include <QQuickFramebufferObject>
#include <QSize>
#include <QString>

#include <memory>

#include "app/features/vr_video/mpv_engine.h"

namespace app::features::vr_video {

class MpvItem : public QQuickFramebufferObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)
  Q_PROPERTY(bool stretch READ stretch WRITE setStretch NOTIFY stretchChanged)
  Q_PROPERTY(QSize frameLimit READ frameLimit WRITE setFrameLimit NOTIFY frameLimitChanged)
  Q_PROPERTY(bool showFrame READ showFrame WRITE setShowFrame NOTIFY showFrameChanged)
  Q_PROPERTY(bool userShaders READ userShaders WRITE setUserShaders NOTIFY userShadersChanged)
  Q_PROPERTY(QSize videoSize READ videoSize NOTIFY videoSizeChanged)
  Q_PROPERTY(QString error READ error CONSTANT)
  Q_PROPERTY(int framesDrawn READ framesDrawn NOTIFY framesDrawnChanged)

 public:
  explicit MpvItem(QQuickItem* parent = nullptr);
  ~MpvItem() override;

  /// Null when the engine could not be created (see `error`).
  MpvEngine* engine() const { return engine_.get(); }
  QString error() const { return error_; }

  QString title() const { return title_; }
  void setTitle(const QString& title);
  /// The frame fills the whole item, aspect ignored (the hook shader does its own fitting).
  bool stretch() const { return stretch_; }
  void setStretch(bool on);
  /// When set, the frame is drawn at the video's own size scaled down to fit inside this box
  /// (never up), for sampling by a projection; when empty it follows the item's size.
  QSize frameLimit() const { return frameLimit_; }
  void setFrameLimit(QSize limit);
  /// Whether the item paints its frame over its own area (the default); off while another item
  /// samples the frame as a texture and covers this one, so that no frame is drawn twice.
  bool showFrame() const { return showFrame_; }
  void setShowFrame(bool on);
  /// Whether the engine's user shaders ("glsl-shaders") must apply: only libmpv's OpenGL
  /// renderer runs them, so the frame is then never converted in memory.
  bool userShaders() const { return userShaders_; }
  void setUserShaders(bool on);
  QSize videoSize() const { return engine_ ? engine_->videoSize() : QSize(0, 0); }
  /// The size the frame is drawn at now.
  QSize frameSize() const;
  int framesDrawn() const { return framesDrawn_; }

  Renderer* createRenderer() const override;
  QSGNode* updatePaintNode(QSGNode* node, UpdatePaintNodeData* data) override;

  /// The video's size scaled down to fit `limit`, aspect kept, each side at least 1; empty while
  /// the size is unknown.
  static QSize fitted(QSize video, QSize limit);

 Q_SIGNALS:
  void titleChanged();
  void stretchChanged();
  void frameLimitChanged();
  void showFrameChanged();
  void userShadersChanged();
  void videoSizeChanged();
  void framesDrawnChanged();

 private:
  friend class MpvRenderer;
  void frameDrawn();

  std::unique_ptr<MpvEngine> engine_;
  QString error_;
  QString title_ = QStringLiteral("vr360_player");
  bool stretch_ = false;
  QSize frameLimit_;
  bool showFrame_ = true;
  bool userShaders_ = false;
  int framesDrawn_ = 0;
  quint64 relayId_ = 0;
};

}  // namespace app::features::vr_video
