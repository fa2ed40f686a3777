#include "xr_stage/ar_server_plugins/server_websocket_handler.h"

#include <poll.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <boost/asio.hpp>
#include <boost/beast.hpp>

#include "shared/test_support/eventually.h"
#include "shared/test_support/log_capture.h"

namespace xr_stage::ar_server_plugins {
namespace {

using namespace std::chrono_literals;
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using ar_driver_utils::fusion_event::UpdateImu;

constexpr const char* kLog = "xr_stage::ar_server_plugins::server_websocket_handler";

// A blocking WebSocket client on loopback.
struct Client {
  explicit Client(std::uint16_t port, const std::string& origin = "") : ws(io) {
    asio::connect(beast::get_lowest_layer(ws),
                  std::array{tcp::endpoint(asio::ip::make_address("127.0.0.1"), port)});
    ws.set_option(websocket::stream_base::decorator([origin](websocket::request_type& req) {
      if (!origin.empty()) req.set(beast::http::field::origin, origin);
    }));
    ws.handshake("127.0.0.1", "/pose");
  }
  std::string read() {
    beast::flat_buffer buffer;
    ws.read(buffer);
    EXPECT_TRUE(ws.got_binary());
    return beast::buffers_to_string(buffer.data());
  }
  asio::io_context io;
  websocket::stream<tcp::socket> ws;
};

std::shared_ptr<WebSocketPoseServer> start_server() {
  auto server = WebSocketPoseServer::start({"127.0.0.1", 0});
  EXPECT_TRUE(server.has_value());
  return server ? *server : nullptr;
}

const std::string kRecord(
    "\x00\x00\x00\x00\x00\x00\xf0\x3f"   // 1.0
    "\x00\x00\x00\x00\x00\x00\x00\xc0"   // -2.0
    "\x00\x00\x00\x00\x00\x00\xe0\x3f"   // 0.5
    "\x00\x00\x00\x00\x00\x00\xd0\x3f",  // 0.25
    32);

TEST(ServerWebSocketHandler, the_record_is_the_orientation_as_little_endian_doubles) {
  const auto with_position =
      pose_record(UpdateImu{{1.0f, -2.0f, 0.5f, 0.25f}, std::array{9.0f, 9.0f, 9.0f}});
  EXPECT_EQ(std::string(with_position.begin(), with_position.end()), kRecord);
  EXPECT_EQ(pose_record(UpdateImu{{1.0f, -2.0f, 0.5f, 0.25f}, std::nullopt}), with_position);
}

TEST(ServerWebSocketHandler, every_client_gets_every_record_while_clients_join_and_leave) {
  test_support::LogCapture logs;
  auto server = start_server();
  ASSERT_TRUE(server);
  auto first = std::make_unique<Client>(server->port());
  ASSERT_TRUE(test_support::eventually([&] { return server->client_count() == 1; }));
  Client second(server->port());
  ASSERT_TRUE(test_support::eventually([&] { return server->client_count() == 2; }));

  server->offer(pose_record(UpdateImu{{1.0f, -2.0f, 0.5f, 0.25f}, std::nullopt}));
  server->offer(pose_record(UpdateImu{{0.0f, 0.0f, 0.0f, 1.0f}, std::nullopt}));
  EXPECT_EQ(first->read(), kRecord);
  EXPECT_EQ(second.read(), kRecord);
  EXPECT_EQ(second.read().substr(24), std::string("\x00\x00\x00\x00\x00\x00\xf0\x3f", 8));
  EXPECT_EQ(first->read().size(), 32u);

  first.reset();  // leaves without a word; removed once a send to it fails
  test_support::eventually([&] {
    server->offer(pose_record(UpdateImu{{0.0f, 0.0f, 0.0f, 1.0f}, std::nullopt}));
    return server->client_count() <= 1;
  });
  EXPECT_EQ(server->client_count(), 1u);
  EXPECT_EQ(logs.count(kLog, "info|WebSocket client 0 disconnected"), 1u);
  EXPECT_EQ(second.read().size(), 32u);  // the other client is unaffected
}

// What a plain TCP peer gets back for `request`: the reply up to the connection's end.
std::string reply_to(std::uint16_t port, const std::string& request) {
  asio::io_context io;
  tcp::socket plain(io);
  plain.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
  beast::error_code ec;
  asio::write(plain, asio::buffer(request), ec);  // may be cut off once the reply is out
  std::string reply;
  char chunk[512];
  for (ec = {}; !ec;) reply.append(chunk, plain.read_some(asio::buffer(chunk), ec));
  return reply;
}

TEST(ServerWebSocketHandler, web_pages_are_served_and_bad_requests_get_their_status_and_no_id) {
  test_support::LogCapture logs;
  auto server = start_server();
  ASSERT_TRUE(server);
  EXPECT_THAT(reply_to(server->port(), "GET / HTTP/1.1\r\nHost: x\r\n\r\n"),
              ::testing::StartsWith("HTTP/1.1 400 "));
  // As a browser asks, from a page on this machine and from a local file.
  Client page(server->port(), "http://127.0.0.1:8000");
  Client file(server->port(), "null");
  ASSERT_TRUE(test_support::eventually([&] { return server->client_count() == 2; }));
  server->offer(pose_record(UpdateImu{{1.0f, -2.0f, 0.5f, 0.25f}, std::nullopt}));
  EXPECT_EQ(page.read(), kRecord);
  EXPECT_EQ(file.read(), kRecord);
  std::size_t refused = 0;
  for (const auto& l : logs.of(kLog))
    refused += l.rfind("error|WebSocket handshake failed: ", 0) == 0;
  EXPECT_EQ(refused, 1u);
  EXPECT_TRUE(test_support::eventually([&] {
    for (const auto& l : logs.of(kLog)) {
      if (l.rfind("info|WebSocket client 0 connected from Some(127.0.0.1:", 0) == 0) return true;
    }
    return false;
  }));
}

TEST(ServerWebSocketHandler, closing_the_server_ends_every_connection_and_frees_its_sockets) {
  const auto open_fds = [] {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
    return n;
  };
  const std::size_t before = open_fds();
  {
    auto server = start_server();
    ASSERT_TRUE(server);
    Client connected(server->port());
    ASSERT_TRUE(test_support::eventually([&] { return server->client_count() == 1; }));
    // One still in its handshake: connected, but it has not sent its request.
    asio::io_context io;
    tcp::socket silent(io);
    silent.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), server->port()));
    std::this_thread::sleep_for(50ms);
    const auto begin = std::chrono::steady_clock::now();
    server.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - begin, 900ms);  // not the close's time-out
    // Each socket turns readable (its end) at once rather than staying silent.
    const auto ends_soon = [](int fd) {
      pollfd p{fd, POLLIN, 0};
      return ::poll(&p, 1, 2000) == 1;
    };
    ASSERT_TRUE(ends_soon(connected.ws.next_layer().native_handle()));
    ASSERT_TRUE(ends_soon(silent.native_handle()));
    beast::error_code ec;
    beast::flat_buffer buffer;
    connected.ws.read(buffer, ec);
    EXPECT_TRUE(ec) << "the client saw its connection end";
    char byte = 0;
    silent.read_some(asio::buffer(&byte, 1), ec);
    EXPECT_TRUE(ec);
  }
  EXPECT_EQ(open_fds(), before);  // the server kept none of its sockets
}

// A raw client: the upgrade request, then frames written by hand, masked as a client must.
struct RawClient {
  explicit RawClient(std::uint16_t port) : socket(io) {
    socket.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
    asio::write(socket, asio::buffer(std::string(
                            "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
                            "Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                            "Sec-WebSocket-Version: 13\r\n\r\n")));
    asio::read_until(socket, asio::dynamic_buffer(pending), "\r\n\r\n");
    EXPECT_TRUE(pending.starts_with("HTTP/1.1 101"));
    pending.erase(0, pending.find("\r\n\r\n") + 4);
  }
  void send(std::uint8_t first, std::string_view payload, std::uint64_t claimed = UINT64_MAX) {
    const std::uint64_t size = claimed == UINT64_MAX ? payload.size() : claimed;
    std::string frame(1, static_cast<char>(first));
    if (size < 126) {
      frame.push_back(static_cast<char>(0x80 | size));
    } else {
      frame.push_back(static_cast<char>(0x80 | 127));
      for (int s = 56; s >= 0; s -= 8) frame.push_back(static_cast<char>(size >> s));
    }
    frame.append("\x01\x02\x03\x04", 4);
    for (std::size_t i = 0; i < payload.size(); ++i)
      frame.push_back(static_cast<char>(payload[i] ^ (i % 4 + 1)));
    asio::write(socket, asio::buffer(frame));
  }
  // The next frame that is not a pose record: opcode and payload; none at the end of the
  // stream or after two seconds.
  std::optional<std::pair<int, std::string>> next_control() {
    const auto deadline = std::chrono::steady_clock::now() + 2s;
    for (;;) {
      if (pending.size() >= 2) {
        const std::size_t size = static_cast<std::uint8_t>(pending[1]) & 0x7F;
        if (size < 126 && pending.size() >= 2 + size) {
          const int opcode = pending[0] & 0x0F;
          std::string payload = pending.substr(2, size);
          pending.erase(0, 2 + size);
          if (opcode != 0x2) return std::pair{opcode, payload};
          continue;
        }
      }
      pollfd p{socket.native_handle(), POLLIN, 0};
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) != 1) {
        return std::nullopt;
      }
      char chunk[4096];
      beast::error_code ec;
      const auto n = socket.read_some(asio::buffer(chunk), ec);
      if (ec) return std::nullopt;
      pending.append(chunk, n);
    }
  }
  asio::io_context io;
  tcp::socket socket;
  std::string pending;
};

TEST(ServerWebSocketHandler, ping_gets_its_pong_close_its_close_and_data_is_discarded) {
  auto server = start_server();
  ASSERT_TRUE(server);
  RawClient client(server->port());
  ASSERT_TRUE(test_support::eventually([&] { return server->client_count() == 1; }));
  server->offer(pose_record(UpdateImu{{0.0f, 0.0f, 0.0f, 1.0f}, std::nullopt}));
  client.send(0x81, "some text");
  client.send(0x82, std::string(2000, 'b'));
  client.send(0x89, "are you there");
  EXPECT_EQ(client.next_control(), std::pair(0xA, std::string("are you there")));
  client.send(0x88, "\x03\xe8");
  EXPECT_EQ(client.next_control(), std::pair(0x8, std::string("\x03\xe8")));
  EXPECT_EQ(client.next_control(), std::nullopt);  // then the connection ends
  EXPECT_TRUE(test_support::eventually([&] { return server->client_count() == 0; }));
}

TEST(ServerWebSocketHandler, a_message_past_its_bound_closes_its_client_with_1009) {
  auto server = start_server();
  ASSERT_TRUE(server);
  RawClient client(server->port());
  ASSERT_TRUE(test_support::eventually([&] { return server->client_count() == 1; }));
  client.send(0x82, "", 1ull << 62);  // claims 4 EiB; nothing of it is kept
  EXPECT_EQ(client.next_control(), std::pair(0x8, std::string("\x03\xf1")));
  EXPECT_TRUE(test_support::eventually([&] { return server->client_count() == 0; }));
}

TEST(ServerWebSocketHandler, idle_connections_past_the_bound_leave_room_for_a_good_client) {
  test_support::LogCapture logs;
  auto server = WebSocketPoseServer::start({"127.0.0.1", 0}, {.max_handshakes = 4});
  ASSERT_TRUE(server);
  asio::io_context io;
  std::vector<tcp::socket> idle;
  for (int i = 0; i < 10; ++i) {
    idle.emplace_back(io).connect(
        tcp::endpoint(asio::ip::make_address("127.0.0.1"), (*server)->port()));
  }
  // The oldest give way; the newest wait for their requests.
  pollfd p{idle.front().native_handle(), POLLIN, 0};
  EXPECT_EQ(::poll(&p, 1, 2000), 1);
  EXPECT_TRUE(test_support::eventually([&] { return (*server)->handshake_count() == 4; }));
  Client good((*server)->port());
  EXPECT_TRUE(test_support::eventually([&] { return (*server)->client_count() == 1; }));
}

TEST(ServerWebSocketHandler, a_full_table_gives_way_to_a_newcomer_oldest_first) {
  test_support::LogCapture logs;
  auto server = WebSocketPoseServer::start({"127.0.0.1", 0}, {.max_clients = 2});
  ASSERT_TRUE(server);
  const auto port = (*server)->port();
  auto oldest = std::make_unique<Client>(port);
  Client second(port);
  ASSERT_TRUE(test_support::eventually([&] { return (*server)->client_count() == 2; }));
  Client newcomer(port);
  EXPECT_TRUE(test_support::eventually(
      [&] { return logs.has(kLog, "info|WebSocket client 0 disconnected"); }));
  EXPECT_EQ((*server)->client_count(), 2u);
  (*server)->offer(pose_record(UpdateImu{{1.0f, -2.0f, 0.5f, 0.25f}, std::nullopt}));
  EXPECT_EQ(newcomer.read(), kRecord);
  EXPECT_EQ(second.read(), kRecord);
  beast::flat_buffer buffer;
  beast::error_code ec;
  oldest->ws.read(buffer, ec);
  EXPECT_TRUE(ec) << "the oldest was let go";
}

TEST(ServerWebSocketHandler, oversized_requests_get_their_status_and_hold_nothing) {
  auto server = start_server();
  ASSERT_TRUE(server);
  const std::pair<std::string, std::string> cases[] = {
      {"GET / HTTP/1.1\r\nHost: x\r\nX-Pad: " + std::string(64 * 1024, 'p') + "\r\n\r\n",
       "HTTP/1.1 431 "},
      {std::string("POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 1040000\r\n\r\n") +
           std::string(64 * 1024, 'b'),
       "HTTP/1.1 413 "},
  };
  for (const auto& [request, status] : cases) {
    EXPECT_THAT(reply_to(server->port(), request), ::testing::StartsWith(status)) << status;
  }
  EXPECT_TRUE(test_support::eventually([&] { return server->handshake_count() == 0; }));
}

TEST(ServerWebSocketHandler, limits_fit_within_the_descriptors_the_process_may_open) {
  const WebSocketLimits wanted;
  EXPECT_EQ(wanted.within(1 << 20).max_clients, wanted.max_clients);
  const auto fitted = wanted.within(1024);
  EXPECT_LE(fitted.max_clients + fitted.max_handshakes, 1024u - 100u);
  EXPECT_GE(fitted.max_clients, 1u);
  EXPECT_GE(wanted.within(10).max_clients, 1u);
}

TEST(ServerWebSocketHandler, a_host_name_or_a_taken_port_fails_start_up) {
  EXPECT_EQ(WebSocketPoseServer::start({"localhost", 0}).error(), "Invalid host address");
  auto ipv6 = WebSocketPoseServer::start({"::1", 0});
  EXPECT_TRUE(ipv6.has_value() || ipv6.error().find("bind") != std::string::npos);
  auto server = start_server();
  ASSERT_TRUE(server);
  auto taken = WebSocketPoseServer::start({"127.0.0.1", server->port()});
  ASSERT_FALSE(taken.has_value());
  EXPECT_THAT(taken.error(),
              ::testing::StartsWith("Failed to bind WebSocket server to 127.0.0.1:"));
}

TEST(ServerWebSocketHandler, only_imu_events_reach_the_clients) {
  engine::app::App app;
  app.add_plugins(ServerWebSocketHandler{data::NetworkConfig{"127.0.0.1", 0}});
  auto server = app.world().resource_mut<WebSocketBroadcast>().server;
  ASSERT_TRUE(server);
  Client client(server->port());
  ASSERT_TRUE(test_support::eventually([&] { return server->client_count() == 1; }));
  app.world().write_message(ar_driver_utils::FusionEvent(ar_driver_utils::fusion_event::Error{}));
  app.world().write_message(
      ar_driver_utils::FusionEvent(UpdateImu{{1.0f, -2.0f, 0.5f, 0.25f}, std::nullopt}));
  app.update();
  EXPECT_EQ(client.read(), kRecord);
}

}  // namespace
}  // namespace xr_stage::ar_server_plugins
