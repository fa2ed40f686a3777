#include "app/features/vr_video/lobby/glasses_link.h"

#include "app/core/locator.h"
#include "app/features/vr_video/lobby/log.h"
#include "app/services/hotkey_service.h"

namespace app::features::vr_video::lobby {
namespace {

namespace fe = ar_driver_utils::fusion_event;
namespace fc = ar_driver_utils::fusion_command;

}  // namespace

bool isVirtualDevice(const services::native::ArDevice& device) {
  return device.device_type.is<ar_driver_utils::ar_device::Virtual>();
}

LobbyGlassesLink::LobbyGlassesLink(std::shared_ptr<services::GlassesRenderer> renderer,
                                   services::native::ArDevice device, quint16 port, QObject* parent)
    : QObject(parent), renderer_(std::move(renderer)), device_(std::move(device)), port_(port) {
  if (renderer_) {
    QPointer<LobbyGlassesLink> self(this);
    fusion_ = renderer_->fusionEvents([self](const ar_driver_utils::FusionEvent& event) {
      if (self) self->onFusionEvent(event);
    });
    connect(renderer_.get(), &services::GlassesRenderer::isConnectedChanged, this,
            &LobbyGlassesLink::onConnectionChanged);
  }
  if (auto* hotkeys = core::Locator::instance().find<services::HotkeyService>()) {
    hotkeys_ = connect(hotkeys, &services::HotkeyService::hotKeyActionFired, this,
                       &LobbyGlassesLink::handleHotKeyAction);
  }
  onConnectionChanged();
}

LobbyGlassesLink::~LobbyGlassesLink() {
  fusion_.reset();
  disconnect(hotkeys_);
  if (player_) player_->detachImuStream();
  listener_.stop();
  if (renderer_) (void)renderer_->stopRiRididProcessIfRunning();
}

QCoro::Task<void> LobbyGlassesLink::start() {
  if (startRequested_) co_return;
  startRequested_ = true;
  tracking_.markDriverStarted();
  auto listening =
      listener_.start([this](const services::WebxrHeadPose& pose) { onPose(pose); }, port_);
  if (!listening) {
    log()->debug(QStringLiteral("[VrVideoLobbyView] Error starting ArDriver: ") +
                 listening.error().text);
    co_return;
  }
  if (!renderer_) co_return;
  if (isVirtualDevice(device_)) {
    log()->debug(QStringLiteral(
        "[VrVideoLobbyView] The virtual device gives no head pose; mouse and keyboard steer"));
    co_return;
  }
  services::NetworkProtocolConfig udp;
  udp.host = QStringLiteral("127.0.0.1");
  udp.port = port_;
  QPointer<LobbyGlassesLink> self(this);
  auto renderer = renderer_;
  const bool started = co_await renderer->startArServer(QStringLiteral("vrVideo"), device_,
                                                        services::ArServerType::udp, udp);
  if (!self) {
    // The lobby closed while the renderer was starting: it must not outlive the lobby.
    if (started) co_await renderer->stopRiRididProcessIfRunning();
    co_return;
  }
  if (!started) {
    log()->debug(
        QStringLiteral("[VrVideoLobbyView] Error starting ArDriver: the renderer did not start"));
  }
}

void LobbyGlassesLink::attachPlayer(Vr360PlayerController* controller) {
  if (player_) player_->detachImuStream();
  player_ = controller;
  if (player_) player_->attachImuStream(&stream_);
}

void LobbyGlassesLink::setAxes(bool swapAxes, bool invertPitch, bool invertYaw) {
  tracking_.swapAxes = swapAxes;
  tracking_.invertPitch = invertPitch;
  tracking_.invertYaw = invertYaw;
}

void LobbyGlassesLink::onPose(const services::WebxrHeadPose& pose) {
  bool statusChanged = false;
  stream_.push(tracking_.onGlassesPose(pose.yaw, pose.pitch, pose.roll, &statusChanged));
  if (headPoseFollows_) syncHeadPose();
  if (statusChanged) Q_EMIT changed();
}

void LobbyGlassesLink::syncHeadPose() {
  headPose_ = tracking_.headPose();
  Q_EMIT headPoseChanged();
}

void LobbyGlassesLink::recenter() {
  if (auto identity = tracking_.recenter()) stream_.push(*identity);
  syncHeadPose();
  if (player_) player_->recenterHeading();
}

void LobbyGlassesLink::drag(double dx, double dy) {
  tracking_.drag(dx, dy);
  syncHeadPose();
}

void LobbyGlassesLink::sendCommand(ar_driver_utils::FusionCommand command) {
  if (renderer_) renderer_->sendGlassesCommand(std::move(command));
}

void LobbyGlassesLink::startCalibration() { sendCommand(fc::StartCalibration{}); }
void LobbyGlassesLink::stopCalibration() { sendCommand(fc::StopCalibration{}); }
void LobbyGlassesLink::resetCalibration() { sendCommand(fc::ResetCalibration{}); }

void LobbyGlassesLink::handleHotKeyAction(common_kox::data::HotKeyAction action) {
  if (action == common_kox::data::HotKeyAction::Recenter) recenter();
}

void LobbyGlassesLink::onFusionEvent(const ar_driver_utils::FusionEvent& event) {
  if (const auto* progress = std::get_if<fe::CalibrationProgress>(&event)) {
    tracking_.onCalibrationProgress(progress->progress);
  } else if (const auto* started = std::get_if<fe::CalibrationStarted>(&event)) {
    tracking_.onCalibrationStarted(started->running);
  } else if (const auto* calibrated = std::get_if<fe::Calibrated>(&event)) {
    tracking_.onCalibrated(calibrated->calibrated);
  }
  Q_EMIT changed();
}

void LobbyGlassesLink::onConnectionChanged() {
  tracking_.onConnectionChanged(renderer_ && renderer_->isConnected());
  Q_EMIT changed();
}

}  // namespace app::features::vr_video::lobby
