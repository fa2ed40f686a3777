#include "app/services/webxr_imu_udp_listener.h"

#include <QNetworkDatagram>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <span>

#include "app/common/data/opentrack_imu.h"

namespace app::services {
namespace {

// A pose packet is 48 bytes; anything longer is cut there by the decoder, and a datagram this
// large is read no further.
constexpr qint64 kMaxDatagram = 512;

}  // namespace

WebxrImuUdpListener::~WebxrImuUdpListener() { stop(); }

core::Result<void> WebxrImuUdpListener::start(PoseCallback callback, quint16 port) {
  stop();
  auto socket = std::make_unique<QUdpSocket>();
  if (!socket->bind(QHostAddress::LocalHost, port, QAbstractSocket::DontShareAddress)) {
    return core::fail(core::ErrorKind::Busy,
                      QStringLiteral("Failed to listen for head poses on 127.0.0.1:%1: %2")
                          .arg(port)
                          .arg(socket->errorString()));
  }
  callback_ = std::move(callback);
  connect(socket.get(), &QUdpSocket::readyRead, this, &WebxrImuUdpListener::readPending);
  socket_ = std::move(socket);
  return {};
}

void WebxrImuUdpListener::stop() {
  if (socket_) {
    socket_->disconnect(this);
    socket_->close();
    socket_.reset();
  }
  callback_ = nullptr;
}

quint16 WebxrImuUdpListener::port() const { return socket_ ? socket_->localPort() : 0; }

void WebxrImuUdpListener::readPending() {
  while (socket_ && socket_->hasPendingDatagrams()) {
    const QNetworkDatagram datagram = socket_->receiveDatagram(kMaxDatagram);
    const QByteArray bytes = datagram.data();
    const auto pose = common::data::OpenTrackPose::parse(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                      static_cast<std::size_t>(bytes.size())));
    // A value that is not a number would reach the page's pose and the shaders as "nan".
    const double values[] = {pose.xMeters,    pose.yMeters,      pose.zMeters,
                             pose.yawDegrees, pose.pitchDegrees, pose.rollDegrees};
    if (!std::all_of(std::begin(values), std::end(values),
                     [](double v) { return std::isfinite(v); }))
      continue;
    WebxrHeadPose out;
    out.qx = pose.orientation.x;
    out.qy = pose.orientation.y;
    out.qz = pose.orientation.z;
    out.qw = pose.orientation.w;
    out.x = pose.xMeters;
    out.y = pose.yMeters;
    out.z = pose.zMeters;
    out.hasPosition = pose.hasPosition();
    out.yaw = pose.yawDegrees;
    out.pitch = pose.pitchDegrees;
    out.roll = pose.rollDegrees;
    // The callback may stop the listener; a copy keeps it alive for this call.
    if (auto callback = callback_) callback(out);
  }
}

}  // namespace app::services
