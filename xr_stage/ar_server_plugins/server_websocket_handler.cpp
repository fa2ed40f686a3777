#include "xr_stage/ar_server_plugins/server_websocket_handler.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cstring>
#include <deque>
#include <future>
#include <list>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include <boost/asio.hpp>
#include <boost/beast.hpp>

#include "platform/process_limits.h"
#include "shared/common_kox/repeat_limiter.h"
#include "xr_stage/ar_server_plugins/log.h"
#include "xr_stage/ar_server_plugins/web_socket_frames.h"

namespace xr_stage::ar_server_plugins {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace {

constexpr std::size_t kMaxWaitingRecords = 1024;
// Records queued for one client; past it the oldest give way, as newer poses supersede them.
constexpr std::size_t kMaxClientBacklog = 256;
// A client whose write has not finished for this long has stopped reading: it is dropped.
constexpr auto kWriteStallLimit = std::chrono::seconds(2);
// Frames handed to the system in one write when a client is behind.
constexpr std::size_t kMaxFramesPerWrite = 64;
constexpr auto kHandshakeTimeout = std::chrono::seconds(5);
// How long a failed accept waits before the next one.
constexpr auto kAcceptPause = std::chrono::milliseconds(200);
// How long closing waits for the network thread to finish what was under way.
constexpr auto kCloseWait = std::chrono::seconds(1);
// Descriptors left to the rest of the program (settings saves, the glasses, the UI link)
// however many peers knock.
constexpr std::size_t kReservedDescriptors = 128;

using Frame = std::shared_ptr<const std::string>;

constexpr std::string_view kBadRequest =
    "HTTP/1.1 400 Bad Request\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
constexpr std::string_view kBodyTooLarge =
    "HTTP/1.1 413 Content Too Large\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
constexpr std::string_view kHeaderTooLarge =
    "HTTP/1.1 431 Request Header Fields Too Large\r\nConnection: close\r\n"
    "Content-Length: 0\r\n\r\n";

}  // namespace

struct WebSocketPoseServer::Core : std::enable_shared_from_this<WebSocketPoseServer::Core> {
  // A connection whose opening handshake is under way.
  struct Handshake {
    explicit Handshake(tcp::socket socket) : stream(std::move(socket)) {}
    websocket::stream<beast::tcp_stream> stream;
    beast::flat_buffer buffer{kMaxHandshakeBytes};
    http::request_parser<http::empty_body> parser;
    std::list<std::shared_ptr<Handshake>>::iterator place;
    bool done = false;
  };

  // A registered client: poses go out, and what it sends is read for Ping and Close.
  struct Client {
    Client(tcp::socket s, std::uint64_t max_message) : socket(std::move(s)), reader(max_message) {}
    tcp::socket socket;
    std::deque<Frame> control;    // answers to Ping and Close: never given up, written first
    std::deque<Frame> backlog;    // pose records
    std::vector<Frame> in_write;  // the frames of the write under way
    std::chrono::steady_clock::time_point write_started;
    bool closing = false;  // a Close went out or is queued: no more poses
    ClientFrameReader reader;
    std::array<std::uint8_t, 2048> read_buffer{};
  };

  explicit Core(WebSocketLimits l) : limits(l) {}

  WebSocketLimits limits;
  asio::io_context io;
  tcp::acceptor acceptor{io};
  asio::steady_timer accept_pause{io};
  std::map<std::uint64_t, std::shared_ptr<Client>> clients;  // network thread only
  std::list<std::shared_ptr<Handshake>> handshakes;          // oldest first; network thread only
  std::uint64_t next_id = 0;
  std::atomic<std::size_t> client_total{0};
  std::atomic<std::size_t> handshake_total{0};
  std::atomic<std::uint16_t> port{0};
  common_kox::RepeatLimiter accept_failures;
  common_kox::RepeatLimiter refusals;

  // Records offered and not yet sent out, drained in batches on the network thread.
  std::mutex offered_mutex;
  std::deque<PoseRecord> offered;
  bool drain_posted = false;  // under offered_mutex

  void accept_next() {
    acceptor.async_accept([self = shared_from_this()](beast::error_code ec, tcp::socket socket) {
      if (ec == asio::error::operation_aborted || self->closing) return;
      if (!ec) {
        self->admit(std::move(socket));
        self->accept_next();
        return;
      }
      // The waiting connection stays queued (no descriptor left, say): accepting again at once
      // would fail at once, for ever. Pause first.
      if (const auto times = self->accept_failures.note()) {
        server_websocket_handler_log()->error("Failed to accept TCP connection: {}{}", ec.message(),
                                              repeated(*times));
      }
      self->accept_pause.expires_after(kAcceptPause);
      self->accept_pause.async_wait([self](beast::error_code waited) {
        if (!waited && !self->closing) self->accept_next();
      });
    });
  }

  static std::string repeated(std::size_t times) {
    return times > 1 ? fmt::format(" ({} times)", times) : std::string();
  }

  // Bounds what peers may hold: a full set of handshakes gives up the oldest, so idle
  // connections cannot keep a good client out (a full table makes room once the handshake is
  // done).
  void admit(tcp::socket socket) {
    if (handshakes.size() >= limits.max_handshakes) {
      auto oldest = handshakes.front();
      close_handshake(*oldest);
      if (const auto times = refusals.note()) {
        server_websocket_handler_log()->error(
            "WebSocket handshake failed: too many handshakes under way; the oldest was closed{}",
            repeated(*times));
      }
    }
    handshake(std::move(socket));
  }

  void close_handshake(Handshake& shake) {
    if (shake.done) return;
    shake.done = true;
    handshakes.erase(shake.place);
    handshake_total = handshakes.size();
    beast::error_code ignored;
    beast::get_lowest_layer(shake.stream).socket().close(ignored);
  }

  void handshake(tcp::socket socket) {
    beast::error_code ec;
    const auto peer = socket.remote_endpoint(ec);
    const std::string peer_text =
        ec ? "None" : fmt::format("Some({}:{})", peer.address().to_string(), peer.port());
    auto shake = std::make_shared<Handshake>(std::move(socket));
    shake->parser.header_limit(static_cast<std::uint32_t>(kMaxHandshakeBytes));
    shake->parser.body_limit(0);
    shake->place = handshakes.insert(handshakes.end(), shake);
    handshake_total = handshakes.size();
    beast::get_lowest_layer(shake->stream).expires_after(kHandshakeTimeout);
    http::async_read(
        shake->stream.next_layer(), shake->buffer, shake->parser,
        [self = shared_from_this(), shake, peer_text](beast::error_code ec, std::size_t) {
          if (shake->done) return;
          if (ec) return self->refuse_request(shake, ec);
          // Any origin is served: the poses go out to whoever asks, web pages included.
          const auto& request = shake->parser.get();
          shake->stream.async_accept(request, [self, shake, peer_text](beast::error_code ec) {
            if (shake->done) return;
            if (ec) return self->fail_handshake(*shake, ec.message());
            self->register_client(*shake, peer_text);
          });
        });
  }

  // A request that breaks a bound or the HTTP form gets its status before the connection
  // ends; one that never came whole (time-out, connection lost) gets nothing.
  void refuse_request(const std::shared_ptr<Handshake>& shake, beast::error_code ec) {
    const std::string_view answer = refusal_for(ec);
    if (answer.empty()) return fail_handshake(*shake, ec.message());
    server_websocket_handler_log()->error("WebSocket handshake failed: {}", ec.message());
    auto& socket = beast::get_lowest_layer(shake->stream);
    socket.async_write_some(asio::buffer(answer.data(), answer.size()),
                            [self = shared_from_this(), shake](beast::error_code, std::size_t) {
                              self->close_handshake(*shake);
                            });
  }

  static std::string_view refusal_for(beast::error_code ec) {
    if (ec == http::error::header_limit) return kHeaderTooLarge;
    if (ec == http::error::body_limit) return kBodyTooLarge;
    if (ec.category() == http::make_error_code(http::error::bad_version).category() &&
        ec != http::error::end_of_stream && ec != http::error::partial_message) {
      return kBadRequest;
    }
    return {};
  }

  void fail_handshake(Handshake& shake, const std::string& why) {
    if (closing) return;
    server_websocket_handler_log()->error("WebSocket handshake failed: {}", why);
    close_handshake(shake);
  }

  // A full table gives way to the newcomer: the oldest client goes. A flood of clients that
  // connect and never read cannot keep a new one out.
  void make_room() {
    if (clients.size() >= limits.max_clients && !clients.empty()) drop(clients.begin()->first);
  }

  // From here on the frames are this server's own: each record is framed once for all.
  void register_client(Handshake& shake, const std::string& peer_text) {
    make_room();
    shake.done = true;
    handshakes.erase(shake.place);
    handshake_total = handshakes.size();
    auto& lowest = beast::get_lowest_layer(shake.stream);
    lowest.expires_never();
    auto client = std::make_shared<Client>(lowest.release_socket(), limits.max_message_bytes);
    beast::error_code ignored;
    client->socket.set_option(tcp::no_delay(true), ignored);
    const auto id = next_id++;
    server_websocket_handler_log()->info("WebSocket client {} connected from {}", id, peer_text);
    clients.emplace(id, client);
    client_total = clients.size();
    // Frames the client sent right behind its request came in with it.
    const auto early = shake.buffer.data();
    std::vector<std::uint8_t> bytes(asio::buffer_size(early));
    asio::buffer_copy(asio::buffer(bytes), early);
    if (!on_frames(id, client, bytes)) return;
    read_next(id, client);
  }

  void read_next(std::uint64_t id, const std::shared_ptr<Client>& client) {
    client->socket.async_read_some(
        asio::buffer(client->read_buffer),
        [self = shared_from_this(), id, client](beast::error_code ec, std::size_t n) {
          if (self->closing || !self->clients.contains(id)) return;
          if (ec) return self->drop(id);
          if (!self->on_frames(id, client, std::span(client->read_buffer.data(), n))) return;
          if (!client->reader.ended()) self->read_next(id, client);
        });
  }

  // Answers what the client's bytes complete; false once the client is dropped.
  bool on_frames(std::uint64_t id, const std::shared_ptr<Client>& client,
                 std::span<const std::uint8_t> bytes) {
    for (auto& frame : client->reader.feed(bytes)) {
      if (client->closing) break;
      switch (frame.kind) {
        case ClientFrame::Kind::Ping:
          queue(id, client, make_frame(Opcode::Pong, frame.payload));
          break;
        case ClientFrame::Kind::Close:
          // The status code goes back as it came; the connection ends once it is written.
          close_with(id, client, frame.payload.substr(0, 2));
          break;
        case ClientFrame::Kind::Error:
          close_with(id, client, close_payload(frame.code));
          break;
      }
    }
    return clients.contains(id);
  }

  static Frame make_frame(Opcode opcode, std::string_view payload) {
    return std::make_shared<const std::string>(server_frame(opcode, payload));
  }

  void close_with(std::uint64_t id, const std::shared_ptr<Client>& client,
                  const std::string& payload) {
    queue(id, client, make_frame(Opcode::Close, payload));
    client->closing = true;
  }

  // Ends every connection and the listening socket; what was waiting on them then finishes
  // (aborted) and starts nothing new, so the network thread runs out of work.
  void close_all() {
    closing = true;
    beast::error_code ignored;
    acceptor.close(ignored);
    accept_pause.cancel();
    for (auto& [id, client] : clients) client->socket.close(ignored);
    clients.clear();
    while (!handshakes.empty()) close_handshake(*handshakes.front());
    client_total = 0;
  }

  void offer(const PoseRecord& record) {
    {
      std::lock_guard lock(offered_mutex);
      if (offered.size() >= kMaxWaitingRecords) return;
      offered.push_back(record);
      if (std::exchange(drain_posted, true)) return;
    }
    asio::post(io, [self = shared_from_this()] { self->broadcast_offered(); });
  }

  void broadcast_offered() {
    std::vector<PoseRecord> records;
    bool more = false;
    {
      std::lock_guard lock(offered_mutex);
      const std::size_t count = std::min(offered.size(), kMaxFramesPerWrite);
      records.assign(offered.begin(), offered.begin() + static_cast<std::ptrdiff_t>(count));
      offered.erase(offered.begin(), offered.begin() + static_cast<std::ptrdiff_t>(count));
      more = drain_posted = !offered.empty();
    }
    // The rest in a later turn, so that writes finishing meanwhile are seen between batches.
    if (more) asio::post(io, [self = shared_from_this()] { self->broadcast_offered(); });
    if (closing || clients.empty()) return;
    std::vector<Frame> frames;
    frames.reserve(records.size());
    for (const auto& record : records) {
      frames.push_back(make_frame(
          Opcode::Binary,
          std::string_view(reinterpret_cast<const char*>(record.data()), record.size())));
    }
    const auto now = std::chrono::steady_clock::now();
    std::vector<std::uint64_t> behind;
    for (auto& [id, client] : clients) {
      if (client->closing) continue;
      if (!client->in_write.empty() && now - client->write_started > kWriteStallLimit) {
        behind.push_back(id);
        continue;
      }
      client->backlog.insert(client->backlog.end(), frames.begin(), frames.end());
      while (client->backlog.size() > kMaxClientBacklog) client->backlog.pop_front();
      if (client->in_write.empty()) write_next(id, client);
    }
    for (const auto id : behind) drop(id);
  }

  void queue(std::uint64_t id, const std::shared_ptr<Client>& client, Frame frame) {
    client->control.push_back(std::move(frame));
    if (client->in_write.empty()) write_next(id, client);
  }

  // One write for everything waiting, up to a bound: a client behind costs few system calls.
  void write_next(std::uint64_t id, const std::shared_ptr<Client>& client) {
    // After a Close only what is already queued goes out; poses stop.
    if (client->closing) client->backlog.clear();
    if (client->control.empty() && client->backlog.empty()) {
      if (client->closing) drop(id);
      return;
    }
    for (auto* from : {&client->control, &client->backlog}) {
      while (!from->empty() && client->in_write.size() < kMaxFramesPerWrite) {
        client->in_write.push_back(std::move(from->front()));
        from->pop_front();
      }
    }
    client->write_started = std::chrono::steady_clock::now();
    std::vector<asio::const_buffer> buffers;
    buffers.reserve(client->in_write.size());
    for (const auto& frame : client->in_write) buffers.push_back(asio::buffer(*frame));
    asio::async_write(client->socket, buffers,
                      [self = shared_from_this(), id, client](beast::error_code ec, std::size_t) {
                        client->in_write.clear();
                        if (self->closing || !self->clients.contains(id)) return;
                        if (ec) return self->drop(id);
                        self->write_next(id, client);
                      });
  }

  void drop(std::uint64_t id) {
    const auto found = clients.find(id);
    if (found == clients.end()) return;
    beast::error_code ignored;
    found->second->socket.shutdown(tcp::socket::shutdown_both, ignored);
    found->second->socket.close(ignored);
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

WebSocketLimits WebSocketLimits::within(std::size_t descriptors) const {
  WebSocketLimits fitted = *this;
  const std::size_t spare =
      descriptors > kReservedDescriptors ? descriptors - kReservedDescriptors : 2;
  fitted.max_handshakes =
      std::clamp<std::size_t>(max_handshakes, 1, std::max<std::size_t>(spare / 8, 1));
  fitted.max_clients = std::clamp<std::size_t>(
      max_clients, 1, std::max<std::size_t>(spare - fitted.max_handshakes, 1));
  return fitted;
}

tl::expected<std::shared_ptr<WebSocketPoseServer>, std::string> WebSocketPoseServer::start(
    const data::NetworkConfig& config, WebSocketLimits limits) {
  beast::error_code ec;
  const auto address = asio::ip::make_address(config.host, ec);
  if (ec) return tl::unexpected(std::string("Invalid host address"));
  const tcp::endpoint endpoint(address, config.port);
  const std::string shown = fmt::format("{}:{}", address.to_string(), config.port);
  auto core = std::make_shared<Core>(limits.within(platform::descriptor_limit()));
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
    pthread_setname_np(pthread_self(), "ws_poses");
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

void WebSocketPoseServer::offer(const PoseRecord& record) { core_->offer(record); }

std::uint16_t WebSocketPoseServer::port() const { return core_->port; }
std::size_t WebSocketPoseServer::client_count() const { return core_->client_total; }
std::size_t WebSocketPoseServer::handshake_count() const { return core_->handshake_total; }
const WebSocketLimits& WebSocketPoseServer::limits() const { return core_->limits; }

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
