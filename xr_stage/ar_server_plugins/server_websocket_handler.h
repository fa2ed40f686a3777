#pragma once
// ServerWebSocketHandler: the server mode "web-socket". Every head orientation of the glasses
// goes to every WebSocket client as one binary message of 32 bytes (x, y, z, w as little-endian
// 64-bit floats). Clients are served asynchronously on one network thread: a slow handshake or
// a client that stops reading holds up nobody (it is dropped when its queue fills), and requests
// from web pages (with an Origin header) are refused so that a site cannot read the head pose.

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

/// The WebSocket endpoint and its network thread; stopped when destroyed.
class WebSocketPoseServer {
 public:
  /// Binds and starts serving. Fails with "Invalid host address" for a host that is no IP
  /// literal, or with the bind error.
  static tl::expected<std::shared_ptr<WebSocketPoseServer>, std::string> start(
      const data::NetworkConfig& config);
  ~WebSocketPoseServer();
  /// Hands a record to every client without waiting; dropped when 1024 are already waiting.
  void offer(const PoseRecord& record);
  std::uint16_t port() const;
  std::size_t client_count() const;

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
