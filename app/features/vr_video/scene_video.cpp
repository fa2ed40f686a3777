#include "app/features/vr_video/scene_video.h"

#include "app/features/vr_video/log.h"

namespace app::features::vr_video {

Vr360SceneVideo::Vr360SceneVideo(QObject* parent) : QObject(parent) { updateCamera(); }

Vr360SceneVideo::~Vr360SceneVideo() {
  disconnect(projectionConnection_);
  binding_.reset();
}

void Vr360SceneVideo::setController(Vr360PlayerController* controller) {
  if (controller == controller_) return;
  disconnect(projectionConnection_);
  controller_ = controller;
  if (controller_) {
    projectionConnection_ =
        connect(controller_, &Vr360PlayerController::projectionChanged, this, [this] {
          openCurrentSource();
          rebuildSurface();
          updateCamera();
        });
  }
  if (binding_) binding_->bind(controller_);
  Q_EMIT controllerChanged();
  rebuildSurface();
  updateCamera();
  openCurrentSource();
}

void Vr360SceneVideo::setItem(MpvItem* item) {
  if (item == item_) return;
  item_ = item;
  rebind();
  Q_EMIT itemChanged();
}

void Vr360SceneVideo::setViewAspect(double aspect) {
  if (aspect == viewAspect_) return;
  viewAspect_ = aspect;
  updateCamera();
}

QString Vr360SceneVideo::surfaceShape() const {
  return controller_ && controller_->coverage() != SphereCoverage::flat ? QStringLiteral("sphere")
                                                                        : QStringLiteral("quad");
}

double Vr360SceneVideo::surfaceSpan() const {
  return controller_ && controller_->coverage() == SphereCoverage::half ? 180.0 : 360.0;
}

QSize Vr360SceneVideo::videoSize() const {
  return item_ && item_->engine() ? item_->videoSize() : QSize(0, 0);
}

void Vr360SceneVideo::rebind() {
  binding_.reset();
  if (!item_ || item_->engine() == nullptr) {
    if (item_) {
      log()->debug("[Vr360SceneVideo] mpv error: {}", item_->error().toStdString());
    }
    return;
  }
  item_->setTitle(QStringLiteral("vr360_player_scene"));
  item_->setFrameLimit(kSceneTextureLimit);
  connect(item_, &MpvItem::videoSizeChanged, this, &Vr360SceneVideo::rebuildSurface,
          Qt::UniqueConnection);
  binding_ = std::make_unique<EngineBinding>(
      this, *item_->engine(), EngineBinding::Hooks{.log = [](const QString& line) {
        log()->debug("[Vr360SceneVideo] {}", line.toStdString());
      }});
  binding_->bind(controller_);
  openCurrentSource();
}

void Vr360SceneVideo::openCurrentSource() {
  if (binding_) binding_->openControllerSource();
}

void Vr360SceneVideo::rebuildSurface() {
  const auto coverage = controller_ ? controller_->coverage() : SphereCoverage::flat;
  const auto layout = controller_ ? controller_->stereoLayout() : StereoLayout::mono;
  const QSize size = videoSize();
  if (lastCoverage_ == coverage && lastLayout_ == layout && lastSize_ == size) return;
  lastCoverage_ = coverage;
  lastLayout_ = layout;
  lastSize_ = size;
  eye_ = left_eye_transform(layout);
  aspect_ = eye_aspect(size, layout);
  screen_ = screen_size(aspect_);
  ++surfaceBuilds_;
  Q_EMIT surfaceChanged();
}

void Vr360SceneVideo::updateCamera() {
  const auto fused = controller_ ? controller_->fusedOrientation() : ImuOrientation::identity();
  camera_ = scene_camera(fused, controller_ ? controller_->fov() : 85.0, viewAspect_);
  Q_EMIT cameraChanged();
}

}  // namespace app::features::vr_video
