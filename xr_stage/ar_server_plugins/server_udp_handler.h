#pragma once
// ServerUdpHandler: the server mode "udp". Every head pose goes to the target as one OpenTrack
// datagram of 48 bytes. Sends never block the engine: a datagram that cannot go out at once is
// lost, and the next pose supersedes it.

#include <optional>
#include <string>

#include <tl/expected.hpp>

#include "engine/app/app.h"
#include "xr_stage/data/ar_space_args.h"

namespace xr_stage::ar_server_plugins {

/// The OpenTrack sender's target and its socket (opened at the first pose).
struct UdpBroadcast {
  std::string target_host;  // an IP literal
  std::uint16_t target_port = 0;
  int socket = -1;
  bool failure_logged = false;  // set-up failures are logged once, not at the IMU rate

  UdpBroadcast() = default;
  UdpBroadcast(std::string host, std::uint16_t port)
      : target_host(std::move(host)), target_port(port) {}
  UdpBroadcast(UdpBroadcast&& other) noexcept;
  UdpBroadcast& operator=(UdpBroadcast&& other) noexcept;
  ~UdpBroadcast();
};

class ServerUdpHandler : public engine::app::Plugin {
 public:
  explicit ServerUdpHandler(data::NetworkConfig config) : network_config(std::move(config)) {}
  void build(engine::app::App& app) override;

  data::NetworkConfig network_config;
};

/// The host as an IP literal in its canonical text; "Invalid host address" otherwise.
tl::expected<std::string, std::string> parse_host_literal(const std::string& host);

}  // namespace xr_stage::ar_server_plugins
