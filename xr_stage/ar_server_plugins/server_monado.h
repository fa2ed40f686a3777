#pragma once
// ServerMonado: the server mode "monado". Every head pose goes to the target as one Monado
// remote packet of 376 bytes over TCP. The engine never waits on the network: the connection is
// opened without blocking and retried at most once a second; a packet is written whole or the
// connection is closed (one left half-written for over 100 ms, or any write error, closes it),
// so the stream never loses its alignment and a restarted peer is reached again.

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/app/app.h"
#include "shared/ar_driver_utils/events.h"
#include "xr_stage/data/ar_space_args.h"

namespace xr_stage::ar_server_plugins {

using MonadoPacket = std::array<std::uint8_t, 376>;

/// The Monado sender's target and its connection.
struct MonadoBroadcast {
  std::string target_host;  // an IP literal
  std::uint16_t target_port = 0;
  int socket = -1;
  bool connecting = false;
  std::chrono::steady_clock::time_point attempt_at{};  // start of the current or last attempt
  std::vector<std::uint8_t> unsent;                    // the rest of a half-written packet
  std::chrono::steady_clock::time_point unsent_since{};

  MonadoBroadcast() = default;
  MonadoBroadcast(std::string host, std::uint16_t port)
      : target_host(std::move(host)), target_port(port) {}
  MonadoBroadcast(MonadoBroadcast&& other) noexcept;
  MonadoBroadcast& operator=(MonadoBroadcast&&) = delete;
  ~MonadoBroadcast();
  void close();
};

class ServerMonado : public engine::app::Plugin {
 public:
  explicit ServerMonado(data::NetworkConfig config) : network_config(std::move(config)) {}
  void build(engine::app::App& app) override;

  data::NetworkConfig network_config;
};

}  // namespace xr_stage::ar_server_plugins
