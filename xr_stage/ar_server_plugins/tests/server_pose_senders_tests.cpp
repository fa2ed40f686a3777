// The OpenTrack and Monado senders against receivers on loopback.

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "shared/test_support/log_capture.h"
#include "xr_stage/ar_server_plugins/server_monado.h"
#include "xr_stage/ar_server_plugins/server_udp_handler.h"

namespace xr_stage::ar_server_plugins {
namespace {

using namespace std::chrono_literals;
using ar_driver_utils::FusionEvent;
using ar_driver_utils::fusion_event::UpdateImu;

// A loopback socket of this type on an ephemeral port; its port is read back.
struct Receiver {
  explicit Receiver(int type, std::uint16_t at = 0)
      : fd(::socket(AF_INET, type | SOCK_CLOEXEC, 0)) {
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_port = htons(at);
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t size = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size);
    port = ntohs(a.sin_port);
    if (type == SOCK_STREAM) ::listen(fd, 2);
  }
  ~Receiver() { ::close(fd); }
  // Up to `size` bytes of one datagram or of the stream, waiting at most a second.
  std::string take(int from, std::size_t size) {
    std::string out;
    while (out.size() < size) {
      pollfd p{from, POLLIN, 0};
      if (::poll(&p, 1, 1000) != 1) break;
      char buffer[1024];
      const ssize_t n = ::recv(from, buffer, std::min(sizeof buffer, size - out.size()), 0);
      if (n <= 0) break;
      out.append(buffer, static_cast<std::size_t>(n));
    }
    return out;
  }
  int accept() {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 1000) == 1 ? ::accept(fd, nullptr, nullptr) : -1;
  }
  int fd;
  std::uint16_t port = 0;
};

template <class Plugin>
struct Sender {
  explicit Sender(std::uint16_t port) {
    app.add_plugins(Plugin{data::NetworkConfig{"127.0.0.1", port}});
  }
  void send(FusionEvent event) {
    app.world().write_message(std::move(event));
    app.update();
  }
  engine::app::App app;
};

std::string doubles(std::initializer_list<double> values) {
  std::string out;
  for (double v : values) out.append(reinterpret_cast<const char*>(&v), 8);  // little-endian host
  return out;
}

TEST(ServerUdpHandler, each_pose_is_one_opentrack_datagram_in_order) {
  test_support::LogCapture logs;
  Receiver receiver(SOCK_DGRAM);
  Sender<ServerUdpHandler> sender(receiver.port);
  sender.send(FusionEvent(ar_driver_utils::fusion_event::Error{"not a pose"}));
  sender.app.world().write_message(FusionEvent(UpdateImu{{0, 0, 0, 1}, std::nullopt}));
  sender.send(FusionEvent(UpdateImu{{0, 0, 0, 1}, std::array{1.0f, 2.0f, 3.0f}}));
  EXPECT_EQ(receiver.take(receiver.fd, 48), doubles({0, 0, 0, -0.0, -0.0, 0}));
  EXPECT_EQ(receiver.take(receiver.fd, 48), doubles({-100, -200, 300, -0.0, -0.0, 0}));
  EXPECT_EQ(logs.of("xr_stage::ar_server_plugins::server_udp_handler"),
            std::vector<std::string>{fmt::format(
                "info|OpenTrack UDP initialized, target: 127.0.0.1:{}", receiver.port)});
}

TEST(ServerMonado, packets_are_376_bytes_and_a_restarted_peer_is_reached_again) {
  test_support::LogCapture logs;
  auto receiver = std::make_unique<Receiver>(SOCK_STREAM);
  const auto port = receiver->port;
  Sender<ServerMonado> sender(port);
  sender.send(FusionEvent(UpdateImu{{0.5f, -0.25f, 0.0f, 1.0f}, std::array{1.0f, 2.0f, 3.0f}}));
  const int peer = receiver->accept();
  ASSERT_GE(peer, 0);
  sender.send(FusionEvent(UpdateImu{{0.5f, -0.25f, 0.0f, 1.0f}, std::array{1.0f, 2.0f, 3.0f}}));
  std::string expected("mndrmt3\0", 8);
  expected += std::string(96, '\0');
  expected += std::string(
      "\x00\x00\x00\x3f"
      "\x00\x00\x80\xbe"
      "\x00\x00\x00\x00"
      "\x00\x00\x80\x3f"
      "\x00\x00\x80\x3f"
      "\x00\x00\x00\x40"
      "\x00\x00\x40\x40",
      28);
  expected += std::string(244, '\0');
  ASSERT_EQ(expected.size(), 376u);
  EXPECT_EQ(receiver->take(peer, 376), expected);

  // The peer goes away and comes back on the same port.
  ::close(peer);
  receiver.reset();
  for (int i = 0; i < 5; ++i) sender.send(FusionEvent(UpdateImu{{0, 0, 0, 1}, std::nullopt}));
  Receiver again(SOCK_STREAM, port);
  ASSERT_EQ(again.port, port);
  int back = -1;
  for (int i = 0; i < 300 && back < 0; ++i) {  // the sender retries once a second
    sender.send(FusionEvent(UpdateImu{{0, 0, 0, 1}, std::nullopt}));
    pollfd p{again.fd, POLLIN, 0};
    if (::poll(&p, 1, 10) == 1) back = ::accept(again.fd, nullptr, nullptr);
  }
  ASSERT_GE(back, 0);
  sender.send(FusionEvent(UpdateImu{{0, 0, 0, 1}, std::nullopt}));
  EXPECT_EQ(again.take(back, 376).substr(0, 8), std::string("mndrmt3\0", 8));
  EXPECT_EQ(logs.count("xr_stage::ar_server_plugins::server_monado",
                       fmt::format("info|Monado initialized, target: 127.0.0.1:{}", port)),
            2u);
  ::close(back);
}

TEST(ServerMonado, a_peer_that_stops_reading_gets_a_fresh_connection_with_whole_packets) {
  Receiver receiver(SOCK_STREAM);
  Sender<ServerMonado> sender(receiver.port);
  sender.send(FusionEvent(UpdateImu{{0, 0, 0, 1}, std::nullopt}));
  const int stalled = receiver.accept();
  ASSERT_GE(stalled, 0);
  const int small = 4096;
  ::setsockopt(stalled, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  auto& monado = sender.app.world().resource_mut<MonadoBroadcast>();
  for (int i = 0; i < 20000 && monado.unsent.empty(); ++i) {
    sender.send(FusionEvent(UpdateImu{{0, 0, 0, 1}, std::nullopt}));
  }
  ASSERT_FALSE(monado.unsent.empty());  // a packet is half written
  // The kernel may still take a little; once a packet stays unfinished for 100 ms the sender
  // gives the connection up rather than leave the stream misaligned.
  for (int i = 0; i < 100 && monado.socket >= 0; ++i) {
    std::this_thread::sleep_for(30ms);
    for (int burst = 0; burst < 200 && monado.socket >= 0; ++burst) {
      sender.send(FusionEvent(UpdateImu{{0, 0, 0, 1}, std::nullopt}));
    }
  }
  EXPECT_EQ(monado.socket, -1);

  int fresh = -1;
  for (int i = 0; i < 300 && fresh < 0; ++i) {
    sender.send(FusionEvent(UpdateImu{{0, 0, 0, 1}, std::nullopt}));
    pollfd p{receiver.fd, POLLIN, 0};
    if (::poll(&p, 1, 10) == 1) fresh = ::accept(receiver.fd, nullptr, nullptr);
  }
  ASSERT_GE(fresh, 0);
  sender.send(FusionEvent(UpdateImu{{0, 0, 0, 1}, std::nullopt}));
  EXPECT_EQ(receiver.take(fresh, 376).substr(0, 8), std::string("mndrmt3\0", 8));
  ::close(fresh);
  ::close(stalled);
}

TEST(ServerMonado, the_engine_never_waits_for_an_absent_peer) {
  test_support::LogCapture logs;
  std::uint16_t port;
  {
    Receiver gone(SOCK_STREAM);
    port = gone.port;
  }
  Sender<ServerMonado> sender(port);
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 50; ++i) sender.send(FusionEvent(UpdateImu{{0, 0, 0, 1}, std::nullopt}));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);
  EXPECT_TRUE(logs.of("xr_stage::ar_server_plugins::server_monado").empty());
}

TEST(ServerPoseSenders, a_host_name_stops_start_up) {
  Sender<ServerUdpHandler> udp(0);
  engine::app::App app;
  app.add_plugins(ServerMonado{data::NetworkConfig{"localhost", 1}});
  app.update();
  ASSERT_TRUE(app.should_exit().has_value());
  EXPECT_FALSE(app.should_exit()->is_success());
  EXPECT_EQ(parse_host_literal("::1").value(), "::1");
  EXPECT_EQ(parse_host_literal("example.org").error(), "Invalid host address");
}

}  // namespace
}  // namespace xr_stage::ar_server_plugins
