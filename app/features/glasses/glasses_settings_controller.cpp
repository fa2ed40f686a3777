#include "app/features/glasses/glasses_settings_controller.h"

#include <QVariantMap>

#include <algorithm>

#include "app/core/dialogs/presenters.h"
#include "app/features/glasses/axis_pairing.h"
#include "app/services/localized_text.h"

namespace app::features::glasses {
namespace {

using ar_driver_utils::data::GlassStatePersistent;
namespace sm = ipc_messages::server_message;

bool is_axis(const std::string& axis) {
  return std::find(kAxes.begin(), kAxes.end(), axis) != kAxes.end();
}

}  // namespace

GlassesSettingsController::GlassesSettingsController(QObject* parent) : QObject(parent) {}

GlassesSettingsController::GlassesSettingsController(std::shared_ptr<GlassesRenderer> renderer,
                                                     QObject* parent)
    : QObject(parent), renderer_(std::move(renderer)) {
  init();
}

GlassesSettingsController::~GlassesSettingsController() = default;

void GlassesSettingsController::componentComplete() {
  if (renderer_) return;
  renderer_ = GlassesRenderer::fromLocator();
  init();
}

void GlassesSettingsController::init() {
  if (!renderer_) return;
  applyRemoteSettings(renderer_->glassesSettings());
  connect(renderer_.get(), &GlassesRenderer::glassesSettingsChanged, this,
          [this] { applyRemoteSettings(renderer_->glassesSettings()); });
  connect(renderer_.get(), &GlassesRenderer::isConnectedChanged, this,
          &GlassesSettingsController::connectedChanged);
  if (renderer_->isConnected()) (void)renderer_->syncGlassesSettingsFromRiRidid();
}

void GlassesSettingsController::applyRemoteSettings(
    const std::optional<ar_driver_utils::GlassesSettingsUpdate>& update) {
  if (!update) return;
  if (update->camera_fov) fov_ = *update->camera_fov;
  if (update->glass_state) glass_state_ = update->glass_state;
  Q_EMIT stateChanged();
}

void GlassesSettingsController::resetDefaults() {
  if (connected()) {
    (void)renderer_->sendMessageToRiRidid(ipc_messages::ServerMessage{sm::ResetGlassesSettings{}});
  } else {
    core::dialogs::UI::presentError(
        services::localized("arNotConnected", "RiRidid is not connected"));
  }
}

void GlassesSettingsController::sendUpdate(std::optional<double> fov,
                                           std::optional<GlassStatePersistent> glassState) {
  if (!connected()) return;
  ar_driver_utils::GlassesSettingsUpdate update;
  update.camera_fov = static_cast<float>(fov.value_or(fov_));
  update.glass_state = glassState ? glassState : glass_state_;
  (void)renderer_->sendMessageToRiRidid(
      ipc_messages::ServerMessage{sm::UpdateGlassesSettings{std::move(update)}});
}

template <class Edit>
void GlassesSettingsController::editGlassState(Edit edit) {
  // Without a reported state there is nothing to edit; the update still carries the fov.
  if (glass_state_) edit(*glass_state_);
  Q_EMIT stateChanged();
  sendUpdate(std::nullopt, glass_state_);
}

void GlassesSettingsController::setFov(double degrees) {
  fov_ = degrees;
  Q_EMIT stateChanged();
  sendUpdate(degrees, std::nullopt);
}

void GlassesSettingsController::setPause3Dof(bool on) {
  editGlassState([&](GlassStatePersistent& s) { s.pause_3dof = on; });
}
void GlassesSettingsController::setYawSensitivity(double value) {
  editGlassState([&](GlassStatePersistent& s) { s.yaw_sensitivity = static_cast<float>(value); });
}
void GlassesSettingsController::setPitchSensitivity(double value) {
  editGlassState([&](GlassStatePersistent& s) { s.pitch_sensitivity = static_cast<float>(value); });
}
void GlassesSettingsController::setRollSensitivity(double value) {
  editGlassState([&](GlassStatePersistent& s) { s.roll_sensitivity = static_cast<float>(value); });
}
void GlassesSettingsController::setAllSensitivity(double value) {
  editGlassState([&](GlassStatePersistent& s) {
    const auto v = static_cast<float>(value);
    s.glasses_sensitivity = v;
    s.yaw_sensitivity = v;
    s.pitch_sensitivity = v;
    s.roll_sensitivity = v;
  });
}
void GlassesSettingsController::setInvertYaw(bool on) {
  editGlassState([&](GlassStatePersistent& s) { s.invert_yaw = on; });
}
void GlassesSettingsController::setInvertPitch(bool on) {
  editGlassState([&](GlassStatePersistent& s) { s.invert_pitch = on; });
}
void GlassesSettingsController::setInvertRoll(bool on) {
  editGlassState([&](GlassStatePersistent& s) { s.invert_roll = on; });
}

void GlassesSettingsController::changeAxisPairing(const QString& camera, const QString& glasses) {
  const auto c = camera.toStdString();
  const auto g = glasses.toStdString();
  if (!is_axis(c) || !is_axis(g)) return;
  editGlassState(
      [&](GlassStatePersistent& s) { s.axis_pairs = withPair(std::move(s.axis_pairs), c, g); });
}

void GlassesSettingsController::tapGlassesNode(const QString& axis, bool enabled) {
  if (!enabled) return;
  const auto a = axis.toStdString();
  if (selected_ == a) {
    selected_.reset();
  } else if (is_axis(a)) {
    selected_ = a;
  }
  Q_EMIT selectionChanged();
}

void GlassesSettingsController::tapCameraNode(const QString& axis, bool enabled) {
  if (!enabled || !selected_) return;
  const QString glasses = QString::fromStdString(*selected_);
  changeAxisPairing(axis, glasses);
  selected_.reset();
  Q_EMIT selectionChanged();
}

QStringList GlassesSettingsController::drivers() const {
  static const std::vector<AxisPair> none;
  const auto& pairs = glass_state_ ? glass_state_->axis_pairs : none;
  QStringList out;
  for (const auto& axis : kAxes) out << QString::fromStdString(drivingGlassesAxis(pairs, axis));
  return out;
}

QVariantList GlassesSettingsController::wireList(double width, double height) const {
  static const std::vector<AxisPair> none;
  QVariantList out;
  for (const auto& wire :
       wires(glass_state_ ? glass_state_->axis_pairs : none, width, height, selected_)) {
    out.push_back(QVariantMap{{QStringLiteral("x0"), wire.x0},
                              {QStringLiteral("y0"), wire.y0},
                              {QStringLiteral("x1"), wire.x1},
                              {QStringLiteral("y1"), wire.y1},
                              {QStringLiteral("c1x"), wire.c1x},
                              {QStringLiteral("c1y"), wire.c1y},
                              {QStringLiteral("c2x"), wire.c2x},
                              {QStringLiteral("c2y"), wire.c2y},
                              {QStringLiteral("color"), wire.color},
                              {QStringLiteral("selected"), wire.selected}});
  }
  return out;
}

bool GlassesSettingsController::pause3Dof() const {
  return glass_state_ && glass_state_->pause_3dof;
}
double GlassesSettingsController::yawSensitivity() const {
  return glass_state_ ? glass_state_->yaw_sensitivity : 1.0;
}
double GlassesSettingsController::pitchSensitivity() const {
  return glass_state_ ? glass_state_->pitch_sensitivity : 1.0;
}
double GlassesSettingsController::rollSensitivity() const {
  return glass_state_ ? glass_state_->roll_sensitivity : 1.0;
}
double GlassesSettingsController::glassesSensitivity() const {
  return glass_state_ ? glass_state_->glasses_sensitivity : 1.0;
}
bool GlassesSettingsController::invertYaw() const {
  return glass_state_ && glass_state_->invert_yaw;
}
bool GlassesSettingsController::invertPitch() const {
  return glass_state_ && glass_state_->invert_pitch;
}
bool GlassesSettingsController::invertRoll() const {
  return glass_state_ && glass_state_->invert_roll;
}

}  // namespace app::features::glasses
