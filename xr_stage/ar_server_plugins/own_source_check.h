#pragma once
// Whether a pose sender would send to the very socket the Remote pose source listens on: the
// server would then read its own output back as input.

#include <cstdint>
#include <string_view>

namespace xr_stage::ar_server_plugins {

/// True when a sender to `host`:`port` reaches a source bound to `listen_address` ("host:port").
/// A source bound to any address (0.0.0.0, ::) takes what is sent to a loopback or any address
/// on its port; "localhost" stands for 127.0.0.1.
bool sender_reaches_source(std::string_view listen_address, std::string_view host,
                           std::uint16_t port);

}  // namespace xr_stage::ar_server_plugins
