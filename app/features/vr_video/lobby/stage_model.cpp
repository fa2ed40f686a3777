#include "app/features/vr_video/lobby/stage_model.h"

namespace app::features::vr_video::lobby {
namespace {

// `rows` works on points from the panel's centre and gives offsets from the stage's centre; the
// item's own points start at its top-left corner, and the stage's at its own.
QMatrix4x4 item_transform(const WorldPanel& panel, double panelWidth, double panelHeight,
                          double stageWidth, double stageHeight) {
  QMatrix4x4 m;
  m.translate(float(stageWidth / 2), float(stageHeight / 2));
  const auto& r = panel.rows;
  m *= QMatrix4x4(float(r[0][0]), float(r[0][1]), float(r[0][2]), float(r[0][3]),  //
                  float(r[1][0]), float(r[1][1]), float(r[1][2]), float(r[1][3]),  //
                  float(r[2][0]), float(r[2][1]), float(r[2][2]), float(r[2][3]),  //
                  float(r[3][0]), float(r[3][1]), float(r[3][2]), float(r[3][3]));
  m.translate(float(-panelWidth / 2), float(-panelHeight / 2));
  return m;
}

}  // namespace

VrLobbyStageModel::VrLobbyStageModel(QObject* parent) : QObject(parent) { relayout(); }

void VrLobbyStageModel::setStageWidth(double width) { setInput(width_, width); }
void VrLobbyStageModel::setStageHeight(double height) { setInput(height_, height); }
void VrLobbyStageModel::setFov(double fov) { setInput(fov_, fov); }
void VrLobbyStageModel::setDistance(double distance) { setInput(distance_, distance); }

void VrLobbyStageModel::setInput(double& field, double value) {
  if (field == value) return;
  field = value;
  relayout();
  Q_EMIT inputsChanged();
}

void VrLobbyStageModel::setHeadPose(VrLobbyHeadPoseHolder* holder) {
  if (holder_ == holder) return;
  QObject::disconnect(poseConnection_);
  holder_ = holder;
  if (holder != nullptr) {
    poseConnection_ =
        connect(holder, &VrLobbyHeadPoseHolder::changed, this, &VrLobbyStageModel::reproject);
  }
  reproject();
  Q_EMIT inputsChanged();
}

void VrLobbyStageModel::relayout() {
  layout_ = StageLayout::of(width_, height_, fov_, distance_);
  Q_EMIT layoutChanged();
  reproject();
}

void VrLobbyStageModel::reproject() {
  const VrLobbyHeadPose pose = holder_ ? holder_->pose() : VrLobbyHeadPose{};
  const std::array<WorldPanel, 3> panels = buildStage(layout_, pose);
  const std::array<const StagePanel*, 3> places{&layout_.left, &layout_.right, &layout_.centre};
  for (std::size_t i = 0; i < panels.size(); ++i) {
    visible_[i] = panels[i].visible;
    // A hidden panel keeps the plain transform, standing centred in the stage.
    transforms_[i] =
        item_transform(panels[i], places[i]->width, layout_.panelHeight, width_, height_);
  }
  Q_EMIT framesChanged();
}

}  // namespace app::features::vr_video::lobby
