#pragma once
// What the spatial stage's items are given: each panel's size, redone only when the stage's size
// or the lobby's settings change, and per head pose each panel's transform and visibility.

#include <QtQmlIntegration/qqmlintegration.h>
#include <QMatrix4x4>
#include <QObject>
#include <QPointer>

#include <array>

#include "app/features/vr_video/lobby/head_pose_holder.h"
#include "app/features/vr_video/lobby/spatial_stage.h"

namespace app::features::vr_video::lobby {

class VrLobbyStageModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(double stageWidth READ stageWidth WRITE setStageWidth NOTIFY inputsChanged)
  Q_PROPERTY(double stageHeight READ stageHeight WRITE setStageHeight NOTIFY inputsChanged)
  Q_PROPERTY(double fov READ fov WRITE setFov NOTIFY inputsChanged)
  Q_PROPERTY(double distance READ distance WRITE setDistance NOTIFY inputsChanged)
  Q_PROPERTY(VrLobbyHeadPoseHolder* headPose READ headPose WRITE setHeadPose NOTIFY inputsChanged)
  Q_PROPERTY(double panelHeight READ panelHeight NOTIFY layoutChanged)
  Q_PROPERTY(double leftWidth READ leftWidth NOTIFY layoutChanged)
  Q_PROPERTY(double centreWidth READ centreWidth NOTIFY layoutChanged)
  Q_PROPERTY(double rightWidth READ rightWidth NOTIFY layoutChanged)
  Q_PROPERTY(QMatrix4x4 leftTransform READ leftTransform NOTIFY framesChanged)
  Q_PROPERTY(QMatrix4x4 centreTransform READ centreTransform NOTIFY framesChanged)
  Q_PROPERTY(QMatrix4x4 rightTransform READ rightTransform NOTIFY framesChanged)
  Q_PROPERTY(bool leftVisible READ leftVisible NOTIFY framesChanged)
  Q_PROPERTY(bool centreVisible READ centreVisible NOTIFY framesChanged)
  Q_PROPERTY(bool rightVisible READ rightVisible NOTIFY framesChanged)

 public:
  explicit VrLobbyStageModel(QObject* parent = nullptr);

  double stageWidth() const { return width_; }
  void setStageWidth(double width);
  double stageHeight() const { return height_; }
  void setStageHeight(double height);
  double fov() const { return fov_; }
  void setFov(double fov);
  double distance() const { return distance_; }
  void setDistance(double distance);
  VrLobbyHeadPoseHolder* headPose() const { return holder_; }
  void setHeadPose(VrLobbyHeadPoseHolder* holder);

  const StageLayout& layout() const { return layout_; }
  double panelHeight() const { return layout_.panelHeight; }
  double leftWidth() const { return layout_.left.width; }
  double centreWidth() const { return layout_.centre.width; }
  double rightWidth() const { return layout_.right.width; }

  /// Each maps a point of its item, placed at the stage's top-left corner and sized to its panel,
  /// to where it is drawn in the stage.
  QMatrix4x4 leftTransform() const { return transforms_[kLeft]; }
  QMatrix4x4 centreTransform() const { return transforms_[kCentre]; }
  QMatrix4x4 rightTransform() const { return transforms_[kRight]; }
  bool leftVisible() const { return visible_[kLeft]; }
  bool centreVisible() const { return visible_[kCentre]; }
  bool rightVisible() const { return visible_[kRight]; }

 Q_SIGNALS:
  void inputsChanged();
  void layoutChanged();
  void framesChanged();

 private:
  // The order of `buildStage`.
  enum Panel { kLeft = 0, kRight = 1, kCentre = 2 };

  void setInput(double& field, double value);
  void relayout();
  void reproject();

  double width_ = 0;
  double height_ = 0;
  double fov_ = 82;
  double distance_ = 1;
  QPointer<VrLobbyHeadPoseHolder> holder_;
  QMetaObject::Connection poseConnection_;
  StageLayout layout_;
  std::array<QMatrix4x4, 3> transforms_;
  std::array<bool, 3> visible_{};
};

}  // namespace app::features::vr_video::lobby
