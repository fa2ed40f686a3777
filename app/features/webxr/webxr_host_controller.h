#pragma once
// The host of the WebXR browser for one pair of glasses: it owns the pose link (a loopback UDP
// listener fed by the renderer's udp server mode), tells the browser what its indicators show,
// reports the first failure of a link once and ends the link, and passes the recenter hot key
// and the play-mode input on. Until the browser exists, a stand-in screen drives it.

#include <QtQml/qqmlparserstatus.h>
#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <memory>
#include <optional>

#include <QCoro/QCoroTask>
#include <tl/expected.hpp>

#include "app/services/glasses_renderer.h"
#include "app/services/webxr_host_links.h"
#include "app/services/webxr_imu_udp_listener.h"
#include "shared/common_kox/data/hotkey_action.h"

namespace app::features::webxr {

using services::WebxrHeadPose;
using services::WebxrImuUdpListener;

/// The port of the pose link: the listener's and the renderer's "--port".
inline constexpr quint16 kWebxrPosePort = 4299;

class WebXRHostController : public QObject,
                            public QQmlParserStatus,
                            public services::WebxrGlassesCallbacks,
                            public services::WebxrControllerCallbacks {
  Q_OBJECT
  QML_ELEMENT
  Q_INTERFACES(QQmlParserStatus)
  Q_PROPERTY(QVariant device READ device WRITE setDevice NOTIFY indicatorsChanged)
  Q_PROPERTY(bool rendererConnected READ rendererConnected NOTIFY indicatorsChanged)
  Q_PROPERTY(bool showConnectingBanner READ showConnectingBanner NOTIFY indicatorsChanged)
  Q_PROPERTY(bool showActiveDot READ showActiveDot NOTIFY indicatorsChanged)
  Q_PROPERTY(QString bannerText READ bannerText NOTIFY indicatorsChanged)
  /// Changes on every connection change; the browser listens to it.
  Q_PROPERTY(int connectionRevision READ connectionRevision NOTIFY connectionRevisionChanged)
  Q_PROPERTY(bool serverActive READ serverActive NOTIFY indicatorsChanged)
  /// The stand-in browser's last pose: {yaw, pitch, roll, x, y, z, hasPosition}.
  Q_PROPERTY(QVariantMap lastPose READ lastPose NOTIFY lastPoseChanged)

 public:
  using PoseCallback = WebxrImuUdpListener::PoseCallback;

  /// For QML: the locator's services, looked up once the object is complete.
  explicit WebXRHostController(QObject* parent = nullptr);
  WebXRHostController(std::shared_ptr<services::GlassesRenderer> renderer,
                      services::native::ArDevice device, quint16 port = kWebxrPosePort,
                      QObject* parent = nullptr);
  /// Stops the listener and the renderer without waiting.
  ~WebXRHostController() override;

  QVariant device() const { return QVariant::fromValue(device_); }
  void setDevice(const QVariant& device);
  bool rendererConnected() const { return renderer_ && renderer_->isConnected(); }
  bool serverActive() const { return server_active_; }
  bool firstPoseReceived() const { return first_pose_received_; }
  bool showConnectingBanner() const;
  bool showActiveDot() const;
  QString bannerText() const;
  int connectionRevision() const { return revision_; }
  QVariantMap lastPose() const { return last_pose_; }
  const WebxrImuUdpListener& listener() const { return listener_; }

  /// The browser asks for glasses tracking: the listener, then the renderer. A second request
  /// while the link runs only replaces the pose callback. A failed start ends the link again, so
  /// that a later request starts afresh, and says why.
  QCoro::Task<core::Result<void>> startGlassesServer(PoseCallback callback) override;
  /// The browser ends tracking; the renderer is stopped only when this screen started it.
  QCoro::Task<void> stopGlassesServer() override;

  // What the browser reads of the link.
  bool showGlassesConnectingBanner() const override { return showConnectingBanner(); }
  bool showGlassesActiveDot() const override { return showActiveDot(); }
  QString connectingBannerText() const override { return bannerText(); }
  QMetaObject::Connection onConnectionChanged(QObject* context,
                                              std::function<void()> changed) override;
  /// The play-mode mouse buttons and wheel: while the browser is subscribed, the desktop's
  /// buttons come only here.
  bool enabled() const override { return true; }
  QMetaObject::Connection subscribe(
      QObject* context,
      std::function<void(const services::WebxrControllerInputEvent&)> handler) override;
  void unsubscribe(const QMetaObject::Connection& connection) override;

  /// The stand-in browser's enter and exit: the pose goes to `lastPose`.
  Q_INVOKABLE void enterVr();
  Q_INVOKABLE void exitVr();

  void handleHotKeyAction(common_kox::data::HotKeyAction action);
  /// A play-mode input event ({"type": "button", ...} or {"type": "wheel", ...}).
  void handlePlayModeEvent(const QVariantMap& event);

  void classBegin() override {}
  void componentComplete() override;

 Q_SIGNALS:
  void indicatorsChanged();
  void connectionRevisionChanged();
  void lastPoseChanged();
  /// Controller input for the browser: {"type": "button", "button", "pressed"} or
  /// {"type": "wheel", "deltaY"}.
  void controllerEvent(const QVariantMap& event);

 private:
  void init();
  QCoro::Task<void> enter_vr();
  void onFusionEvent(const ar_driver_utils::FusionEvent& event);
  void onRendererChanged();
  void onPose(const WebxrHeadPose& pose);
  void notifyConnectionChanged();
  void reportGlassesConnectionError(const QString& message);

  std::shared_ptr<services::GlassesRenderer> renderer_;
  services::native::ArDevice device_;
  quint16 port_ = kWebxrPosePort;
  WebxrImuUdpListener listener_;
  int revision_ = 0;
  bool server_active_ = false;
  bool first_pose_received_ = false;
  bool error_reported_ = false;
  bool saw_renderer_connected_ = false;
  std::optional<QString> glasses_name_;
  PoseCallback pose_callback_;
  QVariantMap last_pose_;
  std::shared_ptr<void> subscription_;
  QMetaObject::Connection hotkeys_;
  QMetaObject::Connection play_mode_;
};

}  // namespace app::features::webxr
