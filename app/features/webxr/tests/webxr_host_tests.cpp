#include "app/features/webxr/webxr_host_controller.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QUdpSocket>

#include <bit>
#include <cstring>
#include <limits>

#include "app/core/dialogs/presenters.h"
#include "app/testing/fake_glasses_renderer.h"
#include "app/testing/opentrack_datagram.h"
#include "shared/test_support/eventually.h"

namespace app::features::webxr {
namespace {

namespace fe = ar_driver_utils::fusion_event;
namespace fc = ar_driver_utils::fusion_command;
using app::testing::FakeGlassesRenderer;
using ar_driver_utils::FusionEvent;

bool events_until(const std::function<bool()>& condition) {
  return test_support::eventually([&] {
    QCoreApplication::processEvents();
    return condition();
  });
}

// A loopback port nobody listens on right now.
quint16 free_port() {
  QUdpSocket probe;
  probe.bind(QHostAddress::LocalHost, 0);
  return probe.localPort();
}

using app::testing::opentrack_datagram;

class WebXRHost : public ::testing::Test {
 protected:
  WebXRHost() { ui().setHost(&host); }
  ~WebXRHost() override {
    while (ui().messages()->showing()) ui().messages()->dismiss();
    ui().setHost(nullptr);
  }
  static core::dialogs::Presenters& ui() { return core::dialogs::Presenters::shared(); }
  bool error_shown(const QString& text) {
    return events_until([&] {
      return ui().messages()->isCurrentMessageDisplayed(core::dialogs::MessageKind::Error, text);
    });
  }
  void send(const QByteArray& datagram) {
    sender.writeDatagram(datagram, QHostAddress::LocalHost, port);
  }
  std::unique_ptr<WebXRHostController> make() {
    return std::make_unique<WebXRHostController>(renderer, glasses, port);
  }

  // Glasses that give a head pose (a default device is the virtual one, which gives none).
  const services::native::ArDevice glasses{
      "xreal-1", "XREAL Air 2 Pro",
      "XREAL",   0x3318,
      0x0432,    ar_driver_utils::ArDeviceType(ar_driver_utils::ar_device::Xreal{})};
  QObject host;
  quint16 port = free_port();
  QUdpSocket sender;
  std::shared_ptr<FakeGlassesRenderer> renderer = std::make_shared<FakeGlassesRenderer>();
};

TEST_F(WebXRHost, two_start_requests_make_one_link_and_the_second_swaps_the_callback) {
  auto webxr = make();
  std::vector<WebxrHeadPose> first, second;
  ASSERT_TRUE(QCoro::waitFor(webxr->startGlassesServer([&](auto p) { first.push_back(p); })));
  ASSERT_TRUE(QCoro::waitFor(webxr->startGlassesServer([&](auto p) { second.push_back(p); })));
  ASSERT_EQ(renderer->starts.size(), 1u);
  EXPECT_EQ(renderer->starts[0].server, services::ArServerType::udp);
  EXPECT_EQ(renderer->starts[0].feature, "webXRBrowser");
  EXPECT_EQ(services::getArgs(renderer->starts[0].args),
            (QStringList{"--host", "127.0.0.1", "--port", QString::number(port)}));
  send(opentrack_datagram({10, -20, 30, 45, 5, -3}));
  ASSERT_TRUE(events_until([&] { return second.size() == 1; }));
  EXPECT_TRUE(first.empty());
  EXPECT_EQ(kWebxrPosePort, 4299);
}

TEST_F(WebXRHost, datagrams_on_loopback_become_poses_and_move_the_indicators) {
  auto webxr = make();
  EXPECT_FALSE(webxr->showConnectingBanner());
  EXPECT_FALSE(webxr->showActiveDot());
  std::vector<WebxrHeadPose> poses;
  renderer->starting = true;
  ASSERT_TRUE(QCoro::waitFor(webxr->startGlassesServer([&](auto p) { poses.push_back(p); })));
  EXPECT_TRUE(webxr->showConnectingBanner());
  EXPECT_EQ(webxr->bannerText(), "Starting glasses server");
  renderer->setStarting(false);
  EXPECT_TRUE(webxr->showConnectingBanner());
  EXPECT_EQ(webxr->bannerText(), "Waiting for glasses connection");
  EXPECT_FALSE(webxr->showActiveDot());

  const int revision = webxr->connectionRevision();
  send(opentrack_datagram({10, -20, 30, 45, 5, -3}));
  send(opentrack_datagram({1, 2, 3, 0, 0, 0}, 20));  // too short: the identity pose
  ASSERT_TRUE(events_until([&] { return poses.size() == 2; }));
  EXPECT_EQ(webxr->connectionRevision(), revision + 1) << "only the first pose counts";
  EXPECT_FALSE(webxr->showConnectingBanner());
  EXPECT_TRUE(webxr->showActiveDot());
  EXPECT_NEAR(poses[0].x, -0.10, 1e-9);
  EXPECT_NEAR(poses[0].y, 0.20, 1e-9);
  EXPECT_NEAR(poses[0].z, 0.30, 1e-9);
  EXPECT_TRUE(poses[0].hasPosition);
  EXPECT_NEAR(poses[0].yaw, -45, 1e-9);
  EXPECT_NEAR(poses[0].pitch, 5, 1e-9);
  EXPECT_NEAR(poses[0].roll, -3, 1e-9);
  EXPECT_FALSE(poses[1].hasPosition);
  EXPECT_EQ(poses[1].qw, 1.0);
}

TEST_F(WebXRHost, a_datagram_with_a_value_that_is_not_a_number_is_dropped) {
  WebxrImuUdpListener listener;
  std::vector<WebxrHeadPose> poses;
  ASSERT_TRUE(listener.start([&](auto p) { poses.push_back(p); }, port));
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  send(opentrack_datagram({nan, 0, 0, 0, 0, 0}));
  send(opentrack_datagram({0, 0, 0, 0, inf, 0}));
  send(opentrack_datagram({0, 0, 0, 0, 0, -inf}));
  send(opentrack_datagram({0, 0, 0, 12, 0, 0}));
  ASSERT_TRUE(events_until([&] { return !poses.empty(); }));
  ASSERT_EQ(poses.size(), 1u);
  EXPECT_NEAR(poses[0].yaw, -12, 1e-9);
}

TEST_F(WebXRHost, a_failed_bind_undoes_the_link_so_a_later_start_works) {
  QUdpSocket taken;
  ASSERT_TRUE(taken.bind(QHostAddress::LocalHost, port));
  auto webxr = make();
  const auto failed = QCoro::waitFor(webxr->startGlassesServer([](auto) {}));
  ASSERT_FALSE(failed);
  EXPECT_TRUE(failed.error().text.contains(QString::number(port)))
      << failed.error().text.toStdString();
  EXPECT_FALSE(webxr->serverActive());
  EXPECT_FALSE(webxr->listener().listening());
  EXPECT_TRUE(renderer->starts.empty()) << "no renderer without a listener";

  taken.close();
  std::vector<WebxrHeadPose> poses;
  ASSERT_TRUE(QCoro::waitFor(webxr->startGlassesServer([&](auto p) { poses.push_back(p); })));
  EXPECT_EQ(renderer->starts.size(), 1u);
  send(opentrack_datagram({0, 0, 0, 1, 2, 3}));
  ASSERT_TRUE(events_until([&] { return poses.size() == 1; }));
}

TEST_F(WebXRHost, a_renderer_that_did_not_start_ends_the_link_too) {
  renderer->start_succeeds = false;
  auto webxr = make();
  EXPECT_FALSE(QCoro::waitFor(webxr->startGlassesServer([](auto) {})));
  EXPECT_FALSE(webxr->serverActive());
  EXPECT_FALSE(webxr->listener().listening());
  renderer->start_succeeds = true;
  EXPECT_TRUE(QCoro::waitFor(webxr->startGlassesServer([](auto) {})));
  EXPECT_EQ(renderer->starts.size(), 2u);
}

TEST_F(WebXRHost, the_virtual_device_starts_no_pose_server_and_says_why_at_once) {
  services::native::ArDevice virtual_device{
      "virtual_id",
      "Virtual Device",
      "Virtual",
      0,
      0,
      ar_driver_utils::ArDeviceType(ar_driver_utils::ar_device::Virtual{})};
  WebXRHostController webxr(renderer, virtual_device, port);
  const auto started = QCoro::waitFor(webxr.startGlassesServer([](auto) {}));
  ASSERT_FALSE(started);
  EXPECT_TRUE(started.error().text.contains(QStringLiteral("virtual device gives no head pose")));
  EXPECT_TRUE(renderer->starts.empty());
  EXPECT_FALSE(webxr.serverActive());
}

TEST_F(WebXRHost, a_stop_while_off_stops_the_listener_only) {
  auto webxr = make();
  QCoro::waitFor(webxr->stopGlassesServer());
  EXPECT_EQ(renderer->stops, 0);
  ASSERT_TRUE(QCoro::waitFor(webxr->startGlassesServer([](auto) {})));
  QCoro::waitFor(webxr->stopGlassesServer());
  EXPECT_EQ(renderer->stops, 1);
  EXPECT_FALSE(webxr->listener().listening());
}

TEST_F(WebXRHost, each_link_reports_its_first_failure_once_and_ends) {
  auto webxr = make();
  ASSERT_TRUE(QCoro::waitFor(webxr->startGlassesServer([](auto) {})));
  renderer->push(FusionEvent{fe::GlassDisconnected{"XREAL"}});  // never connected: nothing
  EXPECT_TRUE(webxr->serverActive());
  renderer->push(FusionEvent{fe::GlassConnected{"XREAL"}});
  renderer->push(FusionEvent{fe::GlassDisconnected{"XREAL"}});
  renderer->push(FusionEvent{fe::Error{"IMU gone"}});
  EXPECT_TRUE(error_shown("Glasses disconnected. Reconnect your glasses and enter VR again."));
  EXPECT_FALSE(webxr->serverActive());
  EXPECT_EQ(renderer->stops, 1);

  // The next link may report again: a lost renderer, after it was up.
  ASSERT_TRUE(QCoro::waitFor(webxr->startGlassesServer([](auto) {})));
  renderer->setConnected(true);
  renderer->setConnected(false);
  EXPECT_TRUE(error_shown("Glasses server disconnected. Try restarting the app."));
  EXPECT_EQ(renderer->stops, 2);
}

TEST_F(WebXRHost, a_renderer_that_never_connected_reports_nothing) {
  auto webxr = make();
  ASSERT_TRUE(QCoro::waitFor(webxr->startGlassesServer([](auto) {})));
  renderer->setConnected(false);
  QCoreApplication::processEvents();
  EXPECT_FALSE(ui().messages()->showing());
  EXPECT_TRUE(webxr->serverActive());
}

TEST_F(WebXRHost, recenter_and_play_mode_input_pass_on_without_a_link) {
  auto webxr = make();
  webxr->handleHotKeyAction(common_kox::data::HotKeyAction::BackToRiRidid);
  webxr->handleHotKeyAction(common_kox::data::HotKeyAction::Recenter);
  const auto commands = renderer->commands();
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<fc::Recenter>(commands[0]));

  std::vector<QVariantMap> events;
  QObject::connect(webxr.get(), &WebXRHostController::controllerEvent,
                   [&](const QVariantMap& e) { events.push_back(e); });
  webxr->handlePlayModeEvent({{"type", "button"}, {"button", 2}, {"pressed", true}});
  webxr->handlePlayModeEvent({{"type", "wheel"}, {"deltaY", -1.5}});
  webxr->handlePlayModeEvent({{"type", "scroll"}});
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].value("button").toInt(), 2);
  EXPECT_TRUE(events[0].value("pressed").toBool());
  EXPECT_EQ(events[1].value("deltaY").toDouble(), -1.5);
}

TEST_F(WebXRHost, the_browser_gets_play_mode_input_as_typed_events_while_subscribed) {
  auto webxr = make();
  using Event = services::WebxrControllerInputEvent;
  std::vector<Event> events;
  QObject context;
  const auto subscription =
      webxr->subscribe(&context, [&](const Event& event) { events.push_back(event); });
  webxr->handlePlayModeEvent({{"type", "button"}, {"button", 1}, {"pressed", false}});
  webxr->handlePlayModeEvent({{"type", "wheel"}, {"deltaY", 100.0}});
  webxr->unsubscribe(subscription);
  webxr->handlePlayModeEvent({{"type", "button"}, {"button", 0}, {"pressed", true}});
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].kind, Event::Kind::Button);
  EXPECT_EQ(events[0].button, 1);
  EXPECT_FALSE(events[0].pressed);
  EXPECT_EQ(events[1].kind, Event::Kind::Wheel);
  EXPECT_EQ(events[1].deltaY, 100.0);
}

TEST_F(WebXRHost, leaving_the_screen_stops_listener_and_renderer) {
  auto webxr = make();
  ASSERT_TRUE(QCoro::waitFor(webxr->startGlassesServer([](auto) {})));
  webxr.reset();
  EXPECT_EQ(renderer->stops, 1);
  QUdpSocket again;
  EXPECT_TRUE(again.bind(QHostAddress::LocalHost, port)) << "the port is free again";
}

}  // namespace
}  // namespace app::features::webxr
