#include "app/features/vr_video/lobby/head_pose_holder.h"

namespace app::features::vr_video::lobby {

void VrLobbyHeadPoseHolder::set(const VrLobbyHeadPose& pose) {
  if (pose == pose_) return;
  pose_ = pose;
  Q_EMIT changed();
}

}  // namespace app::features::vr_video::lobby
