#pragma once
// The few blocking sockets the drivers need, each with its time-outs: a TCP stream (XREAL One's
// link) and a bound UDP socket (the remote pose source). Errors carry the system's texts; a read
// that waited out its time-out is a Timeout.

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "platform/error.h"

namespace glasses_drivers::net {

/// An owned socket descriptor.
class Socket {
 public:
  Socket() = default;
  explicit Socket(int fd) : fd_(fd) {}
  Socket(Socket&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Socket& operator=(Socket&& other) noexcept;
  ~Socket();
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
};

/// A connected TCP stream.
class TcpStream {
 public:
  /// Connects to the first address of `host` that accepts within `timeout` each.
  static platform::Result<TcpStream> connect(const std::string& host, std::uint16_t port,
                                             std::chrono::milliseconds timeout);
  platform::Result<void> set_read_timeout(std::chrono::milliseconds timeout);
  /// Some bytes, 0 at the end of the stream; a read past the time-out is an error.
  platform::Result<std::size_t> read(std::span<std::uint8_t> buffer);
  platform::Result<void> write_all(std::span<const std::uint8_t> data);
  /// The peer's address as "host:port".
  std::string peer_address() const;

 private:
  explicit TcpStream(Socket socket) : socket_(std::move(socket)) {}
  Socket socket_;
};

/// A bound, unconnected UDP socket.
class UdpSocket {
 public:
  /// Binds to the first address of "host:port" (or "[v6]:port") that can be bound.
  static platform::Result<UdpSocket> bind(const std::string& address);
  /// The bound address as "host:port".
  platform::Result<std::string> local_address() const;
  /// One datagram's bytes (cut to the buffer), or none when nothing came within `timeout`.
  platform::Result<std::optional<std::size_t>> receive(std::span<std::uint8_t> buffer,
                                                       std::chrono::milliseconds timeout);

 private:
  explicit UdpSocket(Socket socket) : socket_(std::move(socket)) {}
  Socket socket_;
};

}  // namespace glasses_drivers::net
