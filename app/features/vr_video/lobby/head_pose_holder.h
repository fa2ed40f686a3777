#pragma once
// The spatial lobby's current head pose as QML reads it: one value that tells its listeners only
// when a newly set pose differs from the one it holds.

#include <QtQmlIntegration/qqmlintegration.h>
#include <QObject>

#include "app/features/vr_video/lobby/head_tracking.h"

namespace app::features::vr_video::lobby {

class VrLobbyHeadPoseHolder : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(double yaw READ yaw NOTIFY changed)
  Q_PROPERTY(double pitch READ pitch NOTIFY changed)
  Q_PROPERTY(double roll READ roll NOTIFY changed)

 public:
  explicit VrLobbyHeadPoseHolder(QObject* parent = nullptr) : QObject(parent) {}

  const VrLobbyHeadPose& pose() const { return pose_; }
  double yaw() const { return pose_.yaw; }
  double pitch() const { return pose_.pitch; }
  double roll() const { return pose_.roll; }

  /// Stores `pose`; notifies only when it is not equal to the stored one (a NaN always is not).
  void set(const VrLobbyHeadPose& pose);

 Q_SIGNALS:
  void changed();

 private:
  VrLobbyHeadPose pose_;
};

}  // namespace app::features::vr_video::lobby
