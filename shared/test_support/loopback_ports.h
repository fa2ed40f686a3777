#pragma once
// Sockets and ports on 127.0.0.1 for tests that talk to a server over loopback.

#include <cstdint>

namespace test_support {

/// A socket of `type` (SOCK_STREAM, SOCK_DGRAM) bound to 127.0.0.1 on a port the system picks,
/// which is written to `port`; -1 when that failed.
int bound_loopback_socket(int type, std::uint16_t& port);

/// A port of `type` that was free a moment ago, for a server that a test's process opens itself.
std::uint16_t free_loopback_port(int type);

}  // namespace test_support
