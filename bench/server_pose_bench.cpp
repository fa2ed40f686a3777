// Pose outputs of the server mode on loopback: a fused pose to a WebSocket client and to an
// OpenTrack datagram, and the WebSocket broadcast rate to 50 clients.

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <vector>

#include <benchmark/benchmark.h>
#include <boost/asio.hpp>
#include <boost/beast.hpp>

#include "engine/app/app.h"
#include "shared/ar_driver_utils/events.h"
#include "xr_stage/ar_server_plugins/server_udp_handler.h"
#include "xr_stage/ar_server_plugins/server_websocket_handler.h"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;
using ar_driver_utils::fusion_event::UpdateImu;
using xr_stage::ar_server_plugins::WebSocketPoseServer;

struct WsClient {
  explicit WsClient(std::uint16_t port) : ws(io) {
    beast::get_lowest_layer(ws).connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
    ws.handshake("127.0.0.1", "/");
  }
  void read() {
    beast::flat_buffer buffer;
    ws.read(buffer);
  }
  asio::io_context io;
  beast::websocket::stream<tcp::socket> ws;
};

void wait_for_clients(const WebSocketPoseServer& server, std::size_t n) {
  while (server.client_count() < n) usleep(1000);
}

// Offer to arrival at one client.
void BM_PoseToWebSocketClient(benchmark::State& state) {
  auto server = *WebSocketPoseServer::start({"127.0.0.1", 0});
  WsClient client(server->port());
  wait_for_clients(*server, 1);
  const auto record =
      xr_stage::ar_server_plugins::pose_record(UpdateImu{{0, 0, 0, 1}, std::nullopt});
  for (auto _ : state) {
    server->offer(record);
    client.read();
  }
}
BENCHMARK(BM_PoseToWebSocketClient)->UseRealTime();

// One record to each of 50 clients, until the last has read it.
void BM_BroadcastTo50Clients(benchmark::State& state) {
  auto server = *WebSocketPoseServer::start({"127.0.0.1", 0});
  std::vector<std::unique_ptr<WsClient>> clients;
  for (int i = 0; i < 50; ++i) clients.push_back(std::make_unique<WsClient>(server->port()));
  wait_for_clients(*server, 50);
  const auto record =
      xr_stage::ar_server_plugins::pose_record(UpdateImu{{0, 0, 0, 1}, std::nullopt});
  for (auto _ : state) {
    server->offer(record);
    for (auto& c : clients) c->read();
  }
  state.SetItemsProcessed(state.iterations() * 50);
}
BENCHMARK(BM_BroadcastTo50Clients)->UseRealTime();

// A FusionEvent written into the engine, through one update, to the datagram's arrival.
void BM_PoseToOpenTrackDatagram(benchmark::State& state) {
  const int receiver = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(receiver, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t size = sizeof a;
  ::getsockname(receiver, reinterpret_cast<sockaddr*>(&a), &size);
  engine::app::App app;
  app.add_plugins(xr_stage::ar_server_plugins::ServerUdpHandler{{"127.0.0.1", ntohs(a.sin_port)}});
  char buffer[64];
  for (auto _ : state) {
    app.world().write_message(ar_driver_utils::FusionEvent(UpdateImu{{0, 0, 0, 1}, std::nullopt}));
    app.update();
    benchmark::DoNotOptimize(::recv(receiver, buffer, sizeof buffer, 0));
  }
  ::close(receiver);
}
BENCHMARK(BM_PoseToOpenTrackDatagram)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
