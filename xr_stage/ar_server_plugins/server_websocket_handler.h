#pragma once
// ServerWebSocketHandler: the server mode "web-socket". Every head orientation of the glasses
// goes to every WebSocket client as one binary message of 32 bytes (x, y, z, w as little-endian
// 64-bit floats), framed once for all clients. Clients are served asynchronously on one network
// thread: a slow handshake or a client that stops reading holds up nobody (a client behind loses
// its oldest records first, and is dropped once a write to it has not finished for 2 s). Every
// WebSocket request is served, from web pages too; one past a size bound or not HTTP gets its
// status. What a client sends is read: Ping gets its Pong, Close its Close,
// and data messages are discarded. Handshakes, clients and request sizes are bounded, so idle
// peers cannot take every descriptor of the process; a full table makes room for a newcomer.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include <tl/expected.hpp>

#include "engine/app/app.h"
#include "shared/ar_driver_utils/events.h"
#include "xr_stage/data/ar_space_args.h"

namespace xr_stage::ar_server_plugins {

/// The 32 bytes sent for one orientation.
using PoseRecord = std::array<std::uint8_t, 32>;
PoseRecord pose_record(const ar_driver_utils::fusion_event::UpdateImu& imu);

/// The most a handshake's request may hold (request line and header; no body is taken).
inline constexpr std::size_t kMaxHandshakeBytes = 8 * 1024;

/// What peers may hold of the server.
struct WebSocketLimits {
  std::size_t max_handshakes = 64;  // under way at once; a newcomer past it closes the oldest
  std::size_t max_clients = 1024;   // registered at once; a newcomer past it replaces the oldest
  std::uint64_t max_message_bytes = 64 * 1024;  // a longer message closes its client (1009)
  /// These limits, lowered where `descriptors` open at once would not hold them and leave
  /// some for the rest of the program.
  WebSocketLimits within(std::size_t descriptors) const;
};

/// The WebSocket endpoint and its network thread; stopped when destroyed.
class WebSocketPoseServer {
 public:
  /// Binds and starts serving. Fails with "Invalid host address" for a host that is no IP
  /// literal, or with the bind error.
  static tl::expected<std::shared_ptr<WebSocketPoseServer>, std::string> start(
      const data::NetworkConfig& config, WebSocketLimits limits = {});
  ~WebSocketPoseServer();
  /// Hands a record to every client without waiting; dropped when 1024 are already waiting.
  void offer(const PoseRecord& record);
  std::uint16_t port() const;
  std::size_t client_count() const;
  std::size_t handshake_count() const;
  /// The limits in force, after fitting them to the descriptor limit.
  const WebSocketLimits& limits() const;

  struct Core;

 private:
  explicit WebSocketPoseServer(std::shared_ptr<Core> core);
  std::shared_ptr<Core> core_;
};

/// The engine's handle of the server.
struct WebSocketBroadcast {
  std::shared_ptr<WebSocketPoseServer> server;
};

class ServerWebSocketHandler : public engine::app::Plugin {
 public:
  explicit ServerWebSocketHandler(data::NetworkConfig config) : network_config(std::move(config)) {}
  void build(engine::app::App& app) override;

  data::NetworkConfig network_config;
};

}  // namespace xr_stage::ar_server_plugins
