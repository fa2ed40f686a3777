#pragma once
// What a host screen gives the WebXR browser: its glasses link (head poses on request, the
// indicators it shows) and its play-mode mouse input.

#include <QMetaObject>
#include <QObject>
#include <QString>

#include <functional>

#include <QCoro/QCoroTask>
#include "app/core/error.h"
#include "app/services/webxr_imu_udp_listener.h"

namespace app::services {

using PoseCallback = std::function<void(const WebxrHeadPose&)>;

class WebxrGlassesCallbacks {
 public:
  virtual ~WebxrGlassesCallbacks() = default;
  /// Starts head tracking: every pose goes to `callback`; when already started only the callback
  /// is replaced. The error says why it did not start.
  virtual QCoro::Task<core::Result<void>> startGlassesServer(PoseCallback callback) = 0;
  virtual QCoro::Task<void> stopGlassesServer() = 0;
  virtual bool showGlassesConnectingBanner() const = 0;
  virtual bool showGlassesActiveDot() const = 0;
  virtual QString connectingBannerText() const = 0;
  /// Calls `changed` (in `context`) whenever the host's connection state changes.
  virtual QMetaObject::Connection onConnectionChanged(QObject* context,
                                                      std::function<void()> changed) = 0;
};

/// A mouse button (DOM numbering) or a wheel step (100 per notch, positive scrolls down).
struct WebxrControllerInputEvent {
  enum class Kind { Button, Wheel };
  Kind kind = Kind::Button;
  int button = 0;
  bool pressed = false;
  double deltaY = 0.0;
};

class WebxrControllerCallbacks {
 public:
  virtual ~WebxrControllerCallbacks() = default;
  /// The host delivers the mouse buttons and the wheel itself while subscribed.
  virtual bool enabled() const = 0;
  /// Starts delivering to `handler` (in `context`); the connection ends the subscription when
  /// handed to `unsubscribe`.
  virtual QMetaObject::Connection subscribe(
      QObject* context, std::function<void(const WebxrControllerInputEvent&)> handler) = 0;
  virtual void unsubscribe(const QMetaObject::Connection& connection) = 0;
};

}  // namespace app::services
