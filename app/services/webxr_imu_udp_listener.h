#pragma once
// The WebXR browser's head-pose receiver: OpenTrack pose datagrams from the renderer's udp server
// mode on a loopback port, each decoded and handed to a callback as it arrives. A datagram with a
// value that is not a finite number is dropped.

#include <QObject>
#include <QString>
#include <QUdpSocket>

#include <functional>
#include <memory>

#include <tl/expected.hpp>

#include "app/core/error.h"

namespace app::services {

/// One head pose as the browser takes it: orientation (x, y, z, w), position in metres, whether
/// a position is present, and yaw, pitch, roll in degrees.
struct WebxrHeadPose {
  double qx = 0, qy = 0, qz = 0, qw = 1;
  double x = 0, y = 0, z = 0;
  bool hasPosition = false;
  double yaw = 0, pitch = 0, roll = 0;
};

class WebxrImuUdpListener : public QObject {
  Q_OBJECT

 public:
  using PoseCallback = std::function<void(const WebxrHeadPose&)>;

  using QObject::QObject;
  ~WebxrImuUdpListener() override;

  /// Stops a previous socket, then listens on 127.0.0.1 at `port`; the error says why the bind
  /// failed. The port is not shared: no other socket can take the poses meant for this one.
  core::Result<void> start(PoseCallback callback, quint16 port);
  /// Closes the socket and forgets the callback.
  void stop();
  bool listening() const { return socket_ != nullptr; }
  /// The bound port (useful when started on port 0), 0 when not listening.
  quint16 port() const;

 private:
  void readPending();

  std::unique_ptr<QUdpSocket> socket_;
  PoseCallback callback_;
};

}  // namespace app::services
