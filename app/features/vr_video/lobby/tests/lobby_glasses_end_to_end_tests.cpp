// The lobby's glasses link through the real renderer (real libnative_core.so and xr_stage on the
// fake platform): a pose source feeds the renderer, its udp mode sends the poses on to the
// lobby's listener, the lobby's head pose follows, and closing the lobby ends the renderer.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <QTimer>
#include <QUdpSocket>

#include <cmath>
#include <memory>

#include "app/features/vr_video/lobby/glasses_link.h"
#include "app/services/glasses_renderer.h"
#include "app/services/tests/real_renderer_services.h"
#include "app/testing/opentrack_datagram.h"
#include "shared/test_support/loopback_ports.h"

namespace app::features::vr_video::lobby {
namespace {

using services::testing::app_log;
using services::testing::events_until;
using services::testing::process_running;
using services::testing::RealRendererServices;

TEST(LobbyGlassesEndToEnd, poses_reach_the_lobby_through_the_renderer_and_closing_ends_it) {
  if (!RealRendererServices::built()) GTEST_SKIP() << "native_core or xr_stage not built";
  RealRendererServices services;
  ASSERT_EQ(services.error(), "");

  // The glasses stand-in: OpenTrack datagrams to the renderer's pose source, every 10 ms.
  const auto sourcePort = test_support::free_loopback_port(SOCK_DGRAM);
  QUdpSocket source;
  QTimer feed;
  QObject::connect(&feed, &QTimer::timeout, [&] {
    source.writeDatagram(app::testing::opentrack_datagram({0, 0, 0, 30, 10, 0}),
                         QHostAddress::LocalHost, sourcePort);
  });
  feed.start(10);

  services::native::ArDevice device;
  device.name = "Remote";
  device.device_type = ar_driver_utils::ArDeviceType(
      ar_driver_utils::ar_device::Remote{"127.0.0.1:" + std::to_string(sourcePort)});
  auto link =
      std::make_unique<LobbyGlassesLink>(services::GlassesRenderer::of(*services.riridid), device,
                                         test_support::free_loopback_port(SOCK_DGRAM));
  link->setHeadPoseFollows(true);
  QCoro::waitFor(link->start());
  const auto pid = services.riridid->processId();
  ASSERT_GT(pid, 0) << app_log();

  ASSERT_TRUE(events_until(
      [&] { return link->tracking().tracking() && std::abs(link->headPose().yaw) > 1; },
      std::chrono::seconds(20)))
      << app_log();
  EXPECT_EQ(link->status().dot, GlassesStatus::Dot::green);
  // The renderer passes the source's angles on as they came.
  EXPECT_NEAR(link->headPose().yaw, 30, 0.05);
  EXPECT_NEAR(link->headPose().pitch, 10, 0.05);
  EXPECT_NEAR(link->headPose().roll, 0, 0.05);

  link.reset();
  EXPECT_TRUE(events_until([&] { return !process_running(pid) && ::kill(-pid, 0) != 0; },
                           std::chrono::seconds(10)))
      << app_log();
}

}  // namespace
}  // namespace app::features::vr_video::lobby
