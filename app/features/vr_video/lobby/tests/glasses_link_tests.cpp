#include "app/features/vr_video/lobby/glasses_link.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QUdpSocket>

#include <sys/socket.h>

#include <array>
#include <bit>
#include <cstdint>

#include <QCoro/QCoroTimer>

#include "app/testing/fake_glasses_renderer.h"
#include "app/testing/opentrack_datagram.h"
#include "shared/test_support/eventually.h"
#include "shared/test_support/loopback_ports.h"

namespace app::features::vr_video::lobby {
namespace {

// Glasses that give a pose; the default device is the virtual one, which gives none.
services::native::ArDevice glasses() {
  services::native::ArDevice device;
  device.device_type = ar_driver_utils::ArDeviceType(ar_driver_utils::ar_device::Xreal{});
  return device;
}

namespace fe = ar_driver_utils::fusion_event;
namespace fc = ar_driver_utils::fusion_command;
using app::testing::FakeGlassesRenderer;

bool events_until(const std::function<bool()>& condition) {
  return test_support::eventually([&] {
    QCoreApplication::processEvents();
    return condition();
  });
}

using app::testing::opentrack_datagram;

class GlassesLink : public ::testing::Test {
 protected:
  std::unique_ptr<LobbyGlassesLink> make() {
    auto link = std::make_unique<LobbyGlassesLink>(renderer, glasses(), port);
    QObject::connect(&link->imuStream(), &ImuOrientationStream::orientationArrived,
                     [this](const ImuOrientation& o) { orientations.push_back(o); });
    return link;
  }
  void send(double yaw, double pitch, double roll) {
    sender.writeDatagram(opentrack_datagram({0, 0, 0, yaw, pitch, roll}), QHostAddress::LocalHost,
                         port);
  }

  quint16 port = test_support::free_loopback_port(SOCK_DGRAM);
  QUdpSocket sender;
  std::shared_ptr<FakeGlassesRenderer> renderer = std::make_shared<FakeGlassesRenderer>();
  std::vector<ImuOrientation> orientations;
};

TEST_F(GlassesLink, start_listens_and_starts_the_udp_server_once_on_the_lobby_endpoint) {
  auto link = make();
  QCoro::waitFor(link->start());
  QCoro::waitFor(link->start());
  EXPECT_TRUE(link->listener().listening());
  EXPECT_EQ(link->listener().port(), port);
  ASSERT_EQ(renderer->starts.size(), 1u);
  EXPECT_EQ(renderer->starts[0].feature, "vrVideo");
  EXPECT_EQ(renderer->starts[0].server, services::ArServerType::udp);
  const auto* udp = std::get_if<services::NetworkProtocolConfig>(&renderer->starts[0].args);
  ASSERT_NE(udp, nullptr);
  EXPECT_EQ(udp->host, "127.0.0.1");
  EXPECT_EQ(udp->port, port);
  EXPECT_EQ(services::getArgs(renderer->starts[0].args),
            QStringList({"--host", "127.0.0.1", "--port", QString::number(port)}));
  EXPECT_EQ(kLobbyPosePort, 4298);
}

TEST_F(GlassesLink, datagrams_turn_the_player_and_the_spatial_head_pose) {
  auto link = make();
  Vr360PlayerController player;
  link->attachPlayer(&player);
  link->setHeadPoseFollows(true);
  int changes = 0;
  QObject::connect(link.get(), &LobbyGlassesLink::changed, [&] { ++changes; });
  QCoro::waitFor(link->start());
  ASSERT_EQ(link->status().text, "Mouse / Keyboard");

  // The listener hands over yaw 30 for a datagram's -30; the lobby turns it back by default.
  send(-30, 10, 0);
  ASSERT_TRUE(events_until([&] { return !orientations.empty(); }));
  EXPECT_EQ(link->status().text, "Glasses Tracking");
  EXPECT_EQ(changes, 1);
  EXPECT_NEAR(link->tracking().glassesYaw(), -30, 1e-9);
  EXPECT_NEAR(link->tracking().glassesPitch(), 10, 1e-9);
  EXPECT_NEAR(link->headPose().yaw, -30, 1e-9);
  EXPECT_NEAR(link->headPose().pitch, 10, 1e-9);
  EXPECT_NEAR(player.orientation().yawDegrees(), orientations.back().yawDegrees(), 1e-9);
  EXPECT_NEAR(orientations.back().yawDegrees(), ImuOrientation::fromEuler(10, 0, -30).yawDegrees(),
              1e-9);

  // Recentre: the player gets the identity and the head pose starts from straight ahead.
  link->recenter();
  EXPECT_NEAR(orientations.back().w(), 1, 1e-9);
  EXPECT_NEAR(link->headPose().yaw, 0, 1e-9);
  EXPECT_NEAR(link->headPose().pitch, 0, 1e-9);

  send(-40, 10, 0);
  ASSERT_TRUE(events_until([&] { return orientations.size() == 3; }));
  EXPECT_NEAR(link->headPose().yaw, -10, 1e-9);
  EXPECT_EQ(changes, 1);
}

TEST_F(GlassesLink, poses_while_the_player_is_shown_leave_the_lobby_head_pose_alone) {
  auto link = make();
  link->setAxes(/*swapAxes=*/true, false, false);
  QCoro::waitFor(link->start());
  send(-30, 10, 0);
  ASSERT_TRUE(events_until([&] { return !orientations.empty(); }));
  EXPECT_NEAR(link->tracking().glassesYaw(), -10, 1e-9);
  EXPECT_NEAR(link->tracking().glassesPitch(), 30, 1e-9);
  EXPECT_NEAR(link->headPose().yaw, 0, 1e-9);
  EXPECT_EQ(link->status().text, "Glasses Tracking");
}

TEST_F(GlassesLink, losing_the_renderer_ends_tracking_and_recentre_without_poses_sends_nothing) {
  auto link = make();
  QCoro::waitFor(link->start());
  renderer->setConnected(true);
  EXPECT_EQ(link->status().text, "Glasses Connected");
  link->recenter();
  EXPECT_TRUE(orientations.empty());

  send(-5, 0, 0);
  ASSERT_TRUE(events_until([&] { return !orientations.empty(); }));
  EXPECT_EQ(link->status().text, "Glasses Tracking");
  renderer->setConnected(false);
  EXPECT_EQ(link->status().text, "Mouse / Keyboard");
  EXPECT_EQ(link->status().dot, GlassesStatus::Dot::grey);
}

TEST_F(GlassesLink, fusion_events_set_calibration_and_commands_go_to_the_renderer) {
  auto link = make();
  renderer->push(fe::CalibrationStarted{true});
  renderer->push(fe::CalibrationProgress{0.5F});
  EXPECT_TRUE(link->tracking().calibrating());
  EXPECT_DOUBLE_EQ(link->tracking().calibrationProgress(), 0.5);
  renderer->push(fe::Calibrated{false});
  EXPECT_TRUE(link->tracking().calibrating());
  renderer->push(fe::Calibrated{true});
  EXPECT_FALSE(link->tracking().calibrating());
  EXPECT_TRUE(link->tracking().calibrated());

  link->startCalibration();
  link->stopCalibration();
  link->resetCalibration();
  ASSERT_TRUE(events_until([&] { return renderer->commands().size() == 3; }));
  const auto commands = renderer->commands();
  EXPECT_TRUE(std::holds_alternative<fc::StartCalibration>(commands[0]));
  EXPECT_TRUE(std::holds_alternative<fc::StopCalibration>(commands[1]));
  EXPECT_TRUE(std::holds_alternative<fc::ResetCalibration>(commands[2]));
}

TEST_F(GlassesLink, leaving_the_lobby_closes_the_port_and_stops_the_renderer) {
  auto link = make();
  QCoro::waitFor(link->start());
  renderer->setConnected(true);
  link.reset();
  EXPECT_EQ(renderer->stops, 1);
  EXPECT_EQ(renderer->liveListeners(), 0);
  QUdpSocket again;
  EXPECT_TRUE(again.bind(QHostAddress::LocalHost, port));
}

TEST_F(GlassesLink, a_taken_port_starts_no_renderer_and_leaves_the_lobby_usable) {
  QUdpSocket taken;
  ASSERT_TRUE(taken.bind(QHostAddress::LocalHost, port));
  auto link = make();
  QCoro::waitFor(link->start());
  EXPECT_FALSE(link->listener().listening());
  EXPECT_TRUE(renderer->starts.empty());
  EXPECT_EQ(link->status().text, "Mouse / Keyboard");
  link->drag(100, 1000);
  EXPECT_NEAR(link->headPose().yaw, 22, 1e-9);
  EXPECT_NEAR(link->headPose().pitch, -85, 1e-9);
}

// A renderer that takes a moment to start.
class SlowRenderer : public FakeGlassesRenderer {
 public:
  QCoro::Task<bool> startArServer(QString feature, services::native::ArDevice device,
                                  services::ArServerType server,
                                  services::ArServerArgs args) override {
    co_await QCoro::sleepFor(std::chrono::milliseconds(30));
    const bool started = co_await FakeGlassesRenderer::startArServer(
        std::move(feature), std::move(device), server, std::move(args));
    if (started) setConnected(true);
    co_return started;
  }
};

TEST(GlassesLinkClosing, a_renderer_that_finishes_starting_after_the_lobby_closed_is_stopped) {
  auto slow = std::make_shared<SlowRenderer>();
  auto link = std::make_unique<LobbyGlassesLink>(slow, glasses(),
                                                 test_support::free_loopback_port(SOCK_DGRAM));
  auto starting = link->start();
  link.reset();
  ASSERT_TRUE(events_until([&] { return slow->starts.size() == 1 && slow->stops == 2; }));
  EXPECT_FALSE(slow->isConnected());
}

}  // namespace
}  // namespace app::features::vr_video::lobby
