#include "glasses/glasses_drivers/net_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <memory>
#include <utility>

#include <fmt/format.h>

namespace glasses_drivers::net {
namespace {

using platform::ErrorKind;
using platform::fail;
using platform::fail_errno;

struct AddrInfoDeleter {
  void operator()(addrinfo* info) const { freeaddrinfo(info); }
};
using AddrInfoList = std::unique_ptr<addrinfo, AddrInfoDeleter>;

platform::Result<AddrInfoList> resolve(const std::string& host, std::uint16_t port, int socktype) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = socktype;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  const int rc = getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
  if (rc != 0)
    return fail(rc == EAI_NONAME ? ErrorKind::NotFound : ErrorKind::Failed, gai_strerror(rc));
  return AddrInfoList(found);
}

// "host:port" or "[v6]:port" into its parts.
platform::Result<std::pair<std::string, std::uint16_t>> split_address(const std::string& text) {
  std::string host;
  std::string port;
  if (!text.empty() && text.front() == '[') {
    const auto close = text.find(']');
    if (close == std::string::npos || close + 1 >= text.size() || text[close + 1] != ':') {
      return fail(ErrorKind::Failed, "invalid socket address");
    }
    host = text.substr(1, close - 1);
    port = text.substr(close + 2);
  } else {
    const auto colon = text.rfind(':');
    if (colon == std::string::npos) return fail(ErrorKind::Failed, "invalid socket address");
    host = text.substr(0, colon);
    port = text.substr(colon + 1);
    if (host.find(':') != std::string::npos) {
      return fail(ErrorKind::Failed, "invalid socket address");
    }
  }
  unsigned value = 0;
  const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
  if (port.empty() || ec != std::errc() || end != port.data() + port.size() || value > 65535) {
    return fail(ErrorKind::Failed, "invalid port value");
  }
  return std::pair{host, static_cast<std::uint16_t>(value)};
}

std::string format_address(const sockaddr_storage& address) {
  char text[INET6_ADDRSTRLEN] = {};
  if (address.ss_family == AF_INET6) {
    const auto& a = reinterpret_cast<const sockaddr_in6&>(address);
    inet_ntop(AF_INET6, &a.sin6_addr, text, sizeof text);
    return fmt::format("[{}]:{}", text, ntohs(a.sin6_port));
  }
  const auto& a = reinterpret_cast<const sockaddr_in&>(address);
  inet_ntop(AF_INET, &a.sin_addr, text, sizeof text);
  return fmt::format("{}:{}", text, ntohs(a.sin_port));
}

// Connects with a time-out: non-blocking connect, wait for writability, read the outcome.
tl::expected<Socket, int> connect_one(const addrinfo& a, std::chrono::milliseconds timeout) {
  Socket s(::socket(a.ai_family, a.ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a.ai_protocol));
  if (s.fd() < 0) return tl::unexpected(errno);
  if (::connect(s.fd(), a.ai_addr, a.ai_addrlen) != 0) {
    if (errno != EINPROGRESS) return tl::unexpected(errno);
    pollfd p{s.fd(), POLLOUT, 0};
    int rc = 0;
    do {
      rc = ::poll(&p, 1, static_cast<int>(timeout.count()));
    } while (rc < 0 && errno == EINTR);
    if (rc == 0) return tl::unexpected(ETIMEDOUT);
    if (rc < 0) return tl::unexpected(errno);
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(s.fd(), SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
      return tl::unexpected(errno);
    }
    if (error != 0) return tl::unexpected(error);
  }
  const int flags = ::fcntl(s.fd(), F_GETFL);
  if (flags < 0 || ::fcntl(s.fd(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
    return tl::unexpected(errno);
  }
  return s;
}

timeval to_timeval(std::chrono::milliseconds t) {
  timeval tv{};
  tv.tv_sec = static_cast<time_t>(t.count() / 1000);
  tv.tv_usec = static_cast<suseconds_t>((t.count() % 1000) * 1000);
  return tv;
}

}  // namespace

Socket& Socket::operator=(Socket&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

Socket::~Socket() {
  if (fd_ >= 0) ::close(fd_);
}

platform::Result<TcpStream> TcpStream::connect(const std::string& host, std::uint16_t port,
                                               std::chrono::milliseconds timeout) {
  auto list = resolve(host, port, SOCK_STREAM);
  if (!list) return tl::unexpected(list.error());
  int last_error = 0;
  for (const addrinfo* a = list->get(); a != nullptr; a = a->ai_next) {
    auto s = connect_one(*a, timeout);
    if (s) return TcpStream(std::move(*s));
    last_error = s.error();
  }
  if (last_error == 0) return fail(ErrorKind::NotFound, "could not resolve to any addresses");
  return fail_errno(last_error);
}

platform::Result<void> TcpStream::set_read_timeout(std::chrono::milliseconds timeout) {
  const timeval tv = to_timeval(timeout);
  if (::setsockopt(socket_.fd(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) != 0) {
    return fail_errno(errno);
  }
  return {};
}

platform::Result<std::size_t> TcpStream::read(std::span<std::uint8_t> buffer) {
  ssize_t n = 0;
  do {
    n = ::recv(socket_.fd(), buffer.data(), buffer.size(), 0);
  } while (n < 0 && errno == EINTR);
  // The receive time-out ends a read with EAGAIN: a wait that ran out, not a busy resource.
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
    return fail(ErrorKind::Timeout, std::strerror(errno), errno);
  if (n < 0) return fail_errno(errno);
  return static_cast<std::size_t>(n);
}

platform::Result<void> TcpStream::write_all(std::span<const std::uint8_t> data) {
  while (!data.empty()) {
    const ssize_t n = ::send(socket_.fd(), data.data(), data.size(), MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail_errno(errno);
    }
    data = data.subspan(static_cast<std::size_t>(n));
  }
  return {};
}

std::string TcpStream::peer_address() const {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (::getpeername(socket_.fd(), reinterpret_cast<sockaddr*>(&address), &length) != 0) return {};
  return format_address(address);
}

platform::Result<UdpSocket> UdpSocket::bind(const std::string& address) {
  auto parts = split_address(address);
  if (!parts) return tl::unexpected(parts.error());
  auto list = resolve(parts->first, parts->second, SOCK_DGRAM);
  if (!list) return tl::unexpected(list.error());
  std::optional<int> last_error;
  for (const addrinfo* a = list->get(); a != nullptr; a = a->ai_next) {
    Socket s(::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol));
    if (s.fd() < 0 || ::bind(s.fd(), a->ai_addr, a->ai_addrlen) != 0) {
      last_error = errno;
      continue;
    }
    return UdpSocket(std::move(s));
  }
  if (!last_error) return fail(ErrorKind::NotFound, "could not resolve to any addresses");
  return fail_errno(*last_error);
}

platform::Result<std::string> UdpSocket::local_address() const {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (::getsockname(socket_.fd(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return fail_errno(errno);
  }
  return format_address(address);
}

platform::Result<std::optional<std::size_t>> UdpSocket::receive(std::span<std::uint8_t> buffer,
                                                                std::chrono::milliseconds timeout) {
  pollfd p{socket_.fd(), POLLIN, 0};
  int rc = 0;
  do {
    rc = ::poll(&p, 1, static_cast<int>(timeout.count()));
  } while (rc < 0 && errno == EINTR);
  if (rc < 0) return fail_errno(errno);
  if (rc == 0) return std::optional<std::size_t>();
  ssize_t n = 0;
  do {
    // A datagram longer than the buffer is cut to it; the rest is dropped by the system.
    n = ::recv(socket_.fd(), buffer.data(), buffer.size(), MSG_DONTWAIT);
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    if (errno == EAGAIN || errno == EWOULDBLOCK) return std::optional<std::size_t>();
    return fail_errno(errno);
  }
  return std::optional<std::size_t>(static_cast<std::size_t>(n));
}

}  // namespace glasses_drivers::net
