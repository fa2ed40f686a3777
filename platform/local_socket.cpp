#include "platform/local_socket.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace platform {
namespace {

// The address of `path`; a path the address cannot hold whole is refused, never cut short.
Result<sockaddr_un> address_of(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.empty()) return fail(ErrorKind::NotFound, "the path is empty", ENOENT);
  if (path.size() >= sizeof address.sun_path)
    return fail(ErrorKind::Failed, "the path is too long", ENAMETOOLONG);
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return address;
}

}  // namespace

LocalSocket::LocalSocket(LocalSocket&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

LocalSocket& LocalSocket::operator=(LocalSocket&& other) noexcept {
  std::swap(fd_, other.fd_);
  return *this;
}

LocalSocket::~LocalSocket() {
  if (fd_ >= 0) ::close(fd_);
}

int LocalSocket::release() { return std::exchange(fd_, -1); }

Result<PeerCredentials> peer_credentials(int fd) {
  ucred peer{};
  socklen_t length = sizeof peer;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0) return fail_errno(errno);
  return PeerCredentials{peer.uid, peer.pid};
}

bool peer_runs_as(int fd, uid_t user_id) {
  const auto peer = peer_credentials(fd);
  return peer && peer->user_id == user_id;
}

Result<LocalSocket> connect_local(const std::string& path) {
  const auto address = address_of(path);
  if (!address) return tl::unexpected(address.error());
  LocalSocket socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (socket.fd() < 0) return fail_errno(errno);
  if (::connect(socket.fd(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0)
    return fail_errno(errno);
  return socket;
}

Result<LocalListener> LocalListener::open(const std::string& path, int backlog) {
  const auto address = address_of(path);
  if (!address) return tl::unexpected(address.error());
  LocalListener listener;
  listener.socket_ = LocalSocket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (listener.fd() < 0) return fail_errno(errno);
  if (::bind(listener.fd(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0)
    return fail_errno(errno);
  listener.path_ = path;
  // The folder is private already; the mode keeps the socket so if it is ever moved.
  if (::chmod(path.c_str(), 0600) != 0 || ::listen(listener.fd(), backlog) != 0)
    return fail_errno(errno);
  return listener;
}

LocalListener::LocalListener(LocalListener&& other) noexcept
    : socket_(std::move(other.socket_)), path_(std::exchange(other.path_, {})) {}

LocalListener::~LocalListener() {
  if (!path_.empty()) ::unlink(path_.c_str());
}

int LocalListener::release() {
  path_.clear();
  return socket_.release();
}

Result<LocalSocket> LocalListener::accept(std::chrono::milliseconds wait) const {
  pollfd p{fd(), POLLIN, 0};
  const int ready = ::poll(&p, 1, static_cast<int>(wait.count()));
  if (ready < 0 && errno != EINTR) return fail_errno(errno);
  if (ready <= 0) return fail(ErrorKind::Timeout, "no connection came");
  LocalSocket socket(::accept4(fd(), nullptr, nullptr, SOCK_CLOEXEC));
  if (socket.fd() >= 0) return socket;
  if (errno == EINTR || errno == EAGAIN || errno == ECONNABORTED)
    return fail(ErrorKind::Timeout, "no connection came", errno);
  return fail_errno(errno);
}

}  // namespace platform
