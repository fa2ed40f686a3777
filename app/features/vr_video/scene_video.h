#pragma once
// The controller's media as a texture of a 3D scene: a second engine (its own `MpvItem`, drawn at
// most 1920 x 1080) attached to the controller as the player, with the screen size, the eye's
// texture transform, the surface and the camera that the scene's QML binds to.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QQuaternion>

#include <memory>
#include <optional>

#include "app/features/vr_video/engine_binding.h"
#include "app/features/vr_video/mpv_item.h"
#include "app/features/vr_video/player_controller.h"
#include "app/features/vr_video/scene_geometry.h"

namespace app::features::vr_video {

class Vr360SceneVideo : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(app::features::vr_video::Vr360PlayerController* controller READ controller WRITE
                 setController NOTIFY controllerChanged)
  Q_PROPERTY(app::features::vr_video::MpvItem* item READ item WRITE setItem NOTIFY itemChanged)
  Q_PROPERTY(double viewAspect READ viewAspect WRITE setViewAspect NOTIFY cameraChanged)
  Q_PROPERTY(double screenWidth READ screenWidth NOTIFY surfaceChanged)
  Q_PROPERTY(double screenHeight READ screenHeight NOTIFY surfaceChanged)
  Q_PROPERTY(double eyeOffsetU READ eyeOffsetU NOTIFY surfaceChanged)
  Q_PROPERTY(double eyeOffsetV READ eyeOffsetV NOTIFY surfaceChanged)
  Q_PROPERTY(double eyeScaleU READ eyeScaleU NOTIFY surfaceChanged)
  Q_PROPERTY(double eyeScaleV READ eyeScaleV NOTIFY surfaceChanged)
  Q_PROPERTY(QString surfaceShape READ surfaceShape NOTIFY surfaceChanged)
  Q_PROPERTY(double surfaceSpan READ surfaceSpan NOTIFY surfaceChanged)
  Q_PROPERTY(double flatWidth READ flatWidth NOTIFY surfaceChanged)
  Q_PROPERTY(double flatHeight READ flatHeight NOTIFY surfaceChanged)
  Q_PROPERTY(QQuaternion cameraRotation READ cameraRotation NOTIFY cameraChanged)
  Q_PROPERTY(double cameraFov READ cameraFov NOTIFY cameraChanged)

 public:
  explicit Vr360SceneVideo(QObject* parent = nullptr);
  ~Vr360SceneVideo() override;

  Vr360PlayerController* controller() const { return controller_; }
  void setController(Vr360PlayerController* controller);
  MpvItem* item() const { return item_; }
  /// The item whose engine plays and whose frame is the scene's texture.
  void setItem(MpvItem* item);

  double viewAspect() const { return viewAspect_; }
  void setViewAspect(double aspect);
  double screenWidth() const { return screen_.width(); }
  double screenHeight() const { return screen_.height(); }
  double eyeOffsetU() const { return eye_.offset.x(); }
  double eyeOffsetV() const { return eye_.offset.y(); }
  double eyeScaleU() const { return eye_.scale.x(); }
  double eyeScaleV() const { return eye_.scale.y(); }
  QString surfaceShape() const;
  double surfaceSpan() const;
  double flatWidth() const { return 6.0; }
  double flatHeight() const { return 6.0 / aspect_; }
  QQuaternion cameraRotation() const { return camera_.rotation(); }
  double cameraFov() const { return camera_.verticalFov; }
  const SceneCamera& camera() const { return camera_; }

  /// The engine's reported video size; zero without an engine.
  QSize videoSize() const;
  /// How often the surface inputs changed (unchanged inputs rebuild nothing).
  int surfaceBuilds() const { return surfaceBuilds_; }

 Q_SIGNALS:
  void controllerChanged();
  void itemChanged();
  void surfaceChanged();
  void cameraChanged();

 private:
  void rebind();
  void openCurrentSource();
  void rebuildSurface();
  void updateCamera();

  QPointer<Vr360PlayerController> controller_;
  QPointer<MpvItem> item_;
  std::unique_ptr<EngineBinding> binding_;
  QMetaObject::Connection projectionConnection_;
  double viewAspect_ = 16.0 / 9.0;
  double aspect_ = 16.0 / 9.0;
  QSizeF screen_ = screen_size(16.0 / 9.0);
  EyeTransform eye_ = left_eye_transform(StereoLayout::mono);
  SceneCamera camera_;
  std::optional<SphereCoverage> lastCoverage_;
  std::optional<StereoLayout> lastLayout_;
  std::optional<QSize> lastSize_;
  int surfaceBuilds_ = 0;
};

}  // namespace app::features::vr_video
