#include "app/services/webxr_imu_udp_listener.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QUdpSocket>

#include <sys/socket.h>

#include <cmath>
#include <vector>

#include "app/testing/opentrack_datagram.h"
#include "shared/test_support/eventually.h"
#include "shared/test_support/loopback_ports.h"

namespace app::services {
namespace {

using app::testing::opentrack_datagram;

bool events_until(const std::function<bool()>& condition) {
  return test_support::eventually([&] {
    QCoreApplication::processEvents();
    return condition();
  });
}

class ImuListener : public ::testing::Test {
 protected:
  WebxrImuUdpListener::PoseCallback collect(std::vector<WebxrHeadPose>& into) {
    return [&into](const WebxrHeadPose& pose) { into.push_back(pose); };
  }
  void send(const QByteArray& datagram, quint16 to) {
    sender.writeDatagram(datagram, QHostAddress::LocalHost, to);
  }

  quint16 port = test_support::free_loopback_port(SOCK_DGRAM);
  QUdpSocket sender;
};

TEST_F(ImuListener, each_datagram_becomes_one_pose_as_the_renderer_means_it) {
  struct Case {
    const char* what;
    QByteArray datagram;
    double x, y, z, yaw;
    bool hasPosition;
  };
  const std::vector<Case> cases{
      {"position in centimetres", opentrack_datagram({10, -20, 30, 0, 0, 0}), -0.1, 0.2, 0.3, 0,
       true},
      {"four centimetres is no position", opentrack_datagram({4, 0, 0, 0, 0, 0}), -0.04, 0, 0, 0,
       false},
      {"yaw turns the other way", opentrack_datagram({0, 0, 0, 90, 0, 0}), 0, 0, 0, -90, false},
      {"a short datagram is the identity", opentrack_datagram({100, 100, 100, 90, 30, 20}, 47), 0,
       0, 0, 0, false},
  };
  std::vector<WebxrHeadPose> poses;
  WebxrImuUdpListener listener;
  ASSERT_TRUE(listener.start(collect(poses), port));
  for (const Case& c : cases) {
    poses.clear();
    send(c.datagram, port);
    ASSERT_TRUE(events_until([&] { return poses.size() == 1; })) << c.what;
    const WebxrHeadPose& pose = poses[0];
    EXPECT_NEAR(pose.x, c.x, 1e-9) << c.what;
    EXPECT_NEAR(pose.y, c.y, 1e-9) << c.what;
    EXPECT_NEAR(pose.z, c.z, 1e-9) << c.what;
    EXPECT_NEAR(pose.yaw, c.yaw, 1e-9) << c.what;
    EXPECT_EQ(pose.hasPosition, c.hasPosition) << c.what;
  }
  // Yaw 90 in the datagram: a quarter turn the other way about the vertical axis.
  poses.clear();
  send(opentrack_datagram({0, 0, 0, 90, 0, 0}), port);
  ASSERT_TRUE(events_until([&] { return poses.size() == 1; }));
  EXPECT_NEAR(poses[0].qy, -std::sin(M_PI / 4), 1e-6);
  EXPECT_NEAR(poses[0].qw, std::cos(M_PI / 4), 1e-6);
  EXPECT_NEAR(poses[0].qx, 0, 1e-6);
  EXPECT_NEAR(poses[0].qz, 0, 1e-6);
}

TEST_F(ImuListener, stopping_is_harmless_when_stopped_and_a_new_start_moves_port_and_callback) {
  WebxrImuUdpListener listener;
  listener.stop();
  EXPECT_FALSE(listener.listening());

  std::vector<WebxrHeadPose> first, second;
  ASSERT_TRUE(listener.start(collect(first), port));
  const quint16 other = test_support::free_loopback_port(SOCK_DGRAM);
  ASSERT_TRUE(listener.start(collect(second), other));
  EXPECT_EQ(listener.port(), other);
  QUdpSocket freed;
  EXPECT_TRUE(freed.bind(QHostAddress::LocalHost, port)) << "the first port is let go";
  send(opentrack_datagram({0, 0, 0, 10, 0, 0}), other);
  ASSERT_TRUE(events_until([&] { return second.size() == 1; }));
  EXPECT_TRUE(first.empty());

  listener.stop();
  listener.stop();
  EXPECT_FALSE(listener.listening());
  EXPECT_EQ(listener.port(), 0);
  QUdpSocket again;
  EXPECT_TRUE(again.bind(QHostAddress::LocalHost, other));
}

TEST_F(ImuListener, a_taken_port_fails_the_start_with_the_reason) {
  QUdpSocket taken;
  ASSERT_TRUE(taken.bind(QHostAddress::LocalHost, port));
  std::vector<WebxrHeadPose> poses;
  WebxrImuUdpListener listener;
  const auto started = listener.start(collect(poses), port);
  ASSERT_FALSE(started);
  EXPECT_TRUE(started.error().text.contains(QString::number(port)))
      << started.error().text.toStdString();
  EXPECT_FALSE(listener.listening());
}

}  // namespace
}  // namespace app::services
