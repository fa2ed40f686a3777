#include "xr_stage/ar_server_plugins/server_websocket_handler.h"

#include <atomic>
#include <bit>
#include <chrono>
#include <cstring>
#include <deque>
#include <future>
#include <map>
#include <thread>

#include <boost/asio.hpp>
#include <boost/beast.hpp>

#include "xr_stage/ar_server_plugins/log.h"

namespace xr_stage::ar_server_plugins {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace {

constexpr std::size_t kMaxWaitingRecords = 1024;
// Records queued for one client; a client this far behind has stopped reading.
constexpr std::size_t kMaxClientBacklog = 256;
constexpr auto kHandshakeTimeout = std::chrono::seconds(5);
// How long a failed accept waits before the next one.
constexpr auto kAcceptPause = std::chrono::milliseconds(200);
// How long closing waits for the network thread to finish what was under way.
constexpr auto kCloseWait = std::chrono::seconds(1);

}  // namespace

struct WebSocketPoseServer::Core : std::enable_shared_from_this<WebSocketPoseServer::Core> {
  struct Client {
    explicit Client(tcp::socket socket) : stream(std::move(socket)) {}
    websocket::stream<beast::tcp_stream> stream;
    std::deque<std::shared_ptr<const PoseRecord>> backlog;
    bool writing = false;
  };

  asio::io_context io;
  tcp::acceptor acceptor{io};
  asio::steady_timer accept_pause{io};
  std::map<std::uint64_t, std::shared_ptr<Client>> clients;      // network thread only
  std::map<const Client*, std::shared_ptr<Client>> handshaking;  // network thread only
  std::uint64_t next_id = 0;
  std::atomic<std::size_t> waiting{0};
  std::atomic<std::size_t> client_total{0};
  std::atomic<std::uint16_t> port{0};

  void accept_next() {
    acceptor.async_accept([self = shared_from_this()](beast::error_code ec, tcp::socket socket) {
      if (ec == asio::error::operation_aborted || self->closing) return;
      if (!ec) {
        self->handshake(std::move(socket));
        self->accept_next();
        return;
      }
      // The waiting connection stays queued (no descriptor left, say): accepting again at once
      // would fail at once, for ever. Pause first.
      server_websocket_handler_log()->error("Failed to accept TCP connection: {}", ec.message());
      self->accept_pause.expires_after(kAcceptPause);
      self->accept_pause.async_wait([self](beast::error_code waited) {
        if (!waited && !self->closing) self->accept_next();
      });
    });
  }

  void handshake(tcp::socket socket) {
    beast::error_code ec;
    const auto peer = socket.remote_endpoint(ec);
    const std::string peer_text =
        ec ? "None" : fmt::format("Some({}:{})", peer.address().to_string(), peer.port());
    auto client = std::make_shared<Client>(std::move(socket));
    handshaking.emplace(client.get(), client);
    auto buffer = std::make_shared<beast::flat_buffer>();
    auto request = std::make_shared<http::request<http::string_body>>();
    beast::get_lowest_layer(client->stream).expires_after(kHandshakeTimeout);
    http::async_read(client->stream.next_layer(), *buffer, *request,
                     [self = shared_from_this(), client, buffer, request, peer_text](
                         beast::error_code ec, std::size_t) {
                       if (ec) return self->refuse(*client, ec.message());
                       if (!(*request)[http::field::origin].empty()) {
                         return self->refuse(*client, "requests from web pages are refused");
                       }
                       client->stream.async_accept(
                           *request, [self, client, peer_text](beast::error_code ec) {
                             if (ec) return self->refuse(*client, ec.message());
                             self->handshaking.erase(client.get());
                             beast::get_lowest_layer(client->stream).expires_never();
                             client->stream.binary(true);
                             const auto id = self->next_id++;
                             server_websocket_handler_log()->info(
                                 "WebSocket client {} connected from {}", id, peer_text);
                             self->clients.emplace(id, client);
                             self->client_total = self->clients.size();
                           });
                     });
  }

  void refuse(Client& client, const std::string& why) {
    handshaking.erase(&client);
    if (closing) return;
    server_websocket_handler_log()->error("WebSocket handshake failed: {}", why);
    beast::error_code ignored;
    beast::get_lowest_layer(client.stream).socket().close(ignored);
  }

  // Ends every connection and the listening socket; what was waiting on them then finishes
  // (aborted) and starts nothing new, so the network thread runs out of work.
  void close_all() {
    closing = true;
    beast::error_code ignored;
    acceptor.close(ignored);
    accept_pause.cancel();
    for (auto& [id, client] : clients)
      beast::get_lowest_layer(client->stream).socket().close(ignored);
    clients.clear();
    for (auto& [key, client] : handshaking) {
      beast::get_lowest_layer(client->stream).socket().close(ignored);
    }
    handshaking.clear();
    client_total = 0;
  }

  void broadcast(const std::shared_ptr<const PoseRecord>& record) {
    if (closing) return;
    std::vector<std::uint64_t> behind;
    for (auto& [id, client] : clients) {
      if (client->backlog.size() >= kMaxClientBacklog) {
        behind.push_back(id);
        continue;
      }
      client->backlog.push_back(record);
      if (!client->writing) write_next(id, client);
    }
    for (const auto id : behind) drop(id);
  }

  void write_next(std::uint64_t id, const std::shared_ptr<Client>& client) {
    if (client->backlog.empty()) {
      client->writing = false;
      return;
    }
    client->writing = true;
    const auto record = client->backlog.front();
    client->stream.async_write(asio::buffer(*record), [self = shared_from_this(), id, client,
                                                       record](beast::error_code ec, std::size_t) {
      if (ec) return self->drop(id);
      client->backlog.pop_front();
      self->write_next(id, client);
    });
  }

  void drop(std::uint64_t id) {
    const auto found = clients.find(id);
    if (found == clients.end()) return;
    beast::error_code ignored;
    beast::get_lowest_layer(found->second->stream).socket().close(ignored);
    clients.erase(found);
    client_total = clients.size();
    server_websocket_handler_log()->info("WebSocket client {} disconnected", id);
  }

  bool closing = false;  // network thread only
  std::jthread thread;
  std::future<void> finished;  // ready once the network thread has run out of work
};

PoseRecord pose_record(const ar_driver_utils::fusion_event::UpdateImu& imu) {
  PoseRecord record{};
  for (std::size_t i = 0; i < 4; ++i) {
    auto bits = std::bit_cast<std::uint64_t>(static_cast<double>(imu.orientation[i]));
    for (std::size_t b = 0; b < 8; ++b) {
      record[i * 8 + b] = static_cast<std::uint8_t>(bits >> (8 * b));
    }
  }
  return record;
}

tl::expected<std::shared_ptr<WebSocketPoseServer>, std::string> WebSocketPoseServer::start(
    const data::NetworkConfig& config) {
  beast::error_code ec;
  const auto address = asio::ip::make_address(config.host, ec);
  if (ec) return tl::unexpected(std::string("Invalid host address"));
  const tcp::endpoint endpoint(address, config.port);
  const std::string shown = fmt::format("{}:{}", address.to_string(), config.port);
  auto core = std::make_shared<Core>();
  core->acceptor.open(endpoint.protocol(), ec);
  if (!ec) core->acceptor.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) core->acceptor.bind(endpoint, ec);
  if (!ec) core->acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    return tl::unexpected(
        fmt::format("Failed to bind WebSocket server to {}: {}", shown, ec.message()));
  }
  core->port = core->acceptor.local_endpoint().port();
  // The bound port: port 0 asks the system for a free one.
  server_websocket_handler_log()->info("WebSocket server listening on {}:{}", address.to_string(),
                                       core->port.load());
  core->accept_next();
  std::promise<void> finished;
  core->finished = finished.get_future();
  core->thread = std::jthread([core = core.get(), finished = std::move(finished)]() mutable {
    core->io.run();
    finished.set_value();
  });
  return std::shared_ptr<WebSocketPoseServer>(new WebSocketPoseServer(std::move(core)));
}

WebSocketPoseServer::WebSocketPoseServer(std::shared_ptr<Core> core) : core_(std::move(core)) {}

WebSocketPoseServer::~WebSocketPoseServer() {
  // Clients see their connection end, and nothing is left holding the sockets.
  asio::post(core_->io, [core = core_.get()] { core->close_all(); });
  if (core_->finished.wait_for(kCloseWait) != std::future_status::ready) core_->io.stop();
  if (core_->thread.joinable()) core_->thread.join();
}

void WebSocketPoseServer::offer(const PoseRecord& record) {
  if (core_->waiting.fetch_add(1) >= kMaxWaitingRecords) {
    core_->waiting.fetch_sub(1);
    return;
  }
  asio::post(core_->io, [core = core_, shared = std::make_shared<const PoseRecord>(record)] {
    core->waiting.fetch_sub(1);
    core->broadcast(shared);
  });
}

std::uint16_t WebSocketPoseServer::port() const { return core_->port; }
std::size_t WebSocketPoseServer::client_count() const { return core_->client_total; }

namespace {

// PreUpdate: each UpdateImu becomes a record for the clients.
void web_socket_server_event_system(engine::ecs::World& world) {
  auto* broadcast = world.get_resource_mut<WebSocketBroadcast>();
  for (const auto& event : world.read_messages<ar_driver_utils::FusionEvent>()) {
    if (!broadcast || !broadcast->server) continue;
    if (const auto* imu = std::get_if<ar_driver_utils::fusion_event::UpdateImu>(&event)) {
      broadcast->server->offer(pose_record(*imu));
    }
  }
}

}  // namespace

void ServerWebSocketHandler::build(engine::app::App& app) {
  app.add_message<ar_driver_utils::FusionEvent>();
  app.add_message<engine::app::AppExit>();
  auto server = WebSocketPoseServer::start(network_config);
  if (!server) {
    // Server mode has nothing else to do: leave with an error instead of idling.
    server_websocket_handler_log()->error("{}", server.error());
    app.world().write_message(engine::app::AppExit::error());
    app.insert_resource(WebSocketBroadcast{});
  } else {
    app.insert_resource(WebSocketBroadcast{std::move(*server)});
  }
  app.add_systems(
      engine::app::PreUpdate,
      engine::app::system(web_socket_server_event_system).named("web_socket_server_event_system"));
}

}  // namespace xr_stage::ar_server_plugins
