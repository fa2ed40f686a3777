#pragma once
// The lobby's link to the glasses: the renderer in its udp server mode for as long as the lobby
// is open, a loopback listener for its poses, and the glasses events. Poses go through the head
// tracking into the player's orientation stream and the spatial lobby's head pose.

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

#include <QCoro/QCoroTask>

#include "app/features/vr_video/lobby/head_tracking.h"
#include "app/features/vr_video/player_controller.h"
#include "app/services/glasses_renderer.h"
#include "app/services/webxr_imu_udp_listener.h"
#include "shared/common_kox/data/hotkey_action.h"

namespace app::features::vr_video::lobby {

/// The lobby's pose port: the listener's and the renderer's "--port".
inline constexpr quint16 kLobbyPosePort = 4298;

/// The virtual device gives no head pose: the renderer's pose server only ends at once for it.
bool isVirtualDevice(const services::native::ArDevice& device);

class LobbyGlassesLink : public QObject {
  Q_OBJECT

 public:
  LobbyGlassesLink(std::shared_ptr<services::GlassesRenderer> renderer,
                   services::native::ArDevice device, quint16 port = kLobbyPosePort,
                   QObject* parent = nullptr);
  /// Leaving the lobby: subscriptions end, the listener closes and the renderer is stopped.
  ~LobbyGlassesLink() override;

  /// Listener first, then the renderer; once per link. A failure is logged and the lobby goes on
  /// with mouse and keyboard, as it does at once for the virtual device.
  QCoro::Task<void> start();

  /// The player turned by the poses; its heading is reset on recentre.
  void attachPlayer(Vr360PlayerController* controller);
  /// Whether poses move the spatial lobby's head pose (spatial mode, player not shown).
  void setHeadPoseFollows(bool follows) { headPoseFollows_ = follows; }
  void setAxes(bool swapAxes, bool invertPitch, bool invertYaw);

  void recenter();
  void drag(double dx, double dy);
  void startCalibration();
  void stopCalibration();
  void resetCalibration();
  void handleHotKeyAction(common_kox::data::HotKeyAction action);

  const LobbyHeadTracking& tracking() const { return tracking_; }
  VrLobbyHeadPose headPose() const { return headPose_; }
  GlassesStatus status() const { return tracking_.status(); }
  ImuOrientationStream& imuStream() { return stream_; }
  const services::WebxrImuUdpListener& listener() const { return listener_; }

 Q_SIGNALS:
  /// Status, calibration or connection changed: the screen rebuilds.
  void changed();
  void headPoseChanged();

 private:
  void onPose(const services::WebxrHeadPose& pose);
  void onFusionEvent(const ar_driver_utils::FusionEvent& event);
  void onConnectionChanged();
  void syncHeadPose();
  void sendCommand(ar_driver_utils::FusionCommand command);

  std::shared_ptr<services::GlassesRenderer> renderer_;
  services::native::ArDevice device_;
  quint16 port_;
  services::WebxrImuUdpListener listener_;
  ImuOrientationStream stream_;
  LobbyHeadTracking tracking_;
  VrLobbyHeadPose headPose_;
  QPointer<Vr360PlayerController> player_;
  std::shared_ptr<void> fusion_;
  QMetaObject::Connection hotkeys_;
  bool headPoseFollows_ = false;
  bool startRequested_ = false;
};

}  // namespace app::features::vr_video::lobby
