#include "orvelxr/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>

#include <QString>

#include <fmt/format.h>

#include "shared/common_kox/storage_manager.h"

namespace orvelxr {
namespace {

using Clock = std::chrono::steady_clock;
using platform::ErrorKind;
// How long one launch may take to send its arguments.
constexpr auto kReceiveWait = std::chrono::seconds(2);
// Launches being received at once; a newcomer past it closes the oldest.
constexpr std::size_t kMaxPendingLaunches = 32;
constexpr auto kPollStep = std::chrono::milliseconds(100);
constexpr char kAcknowledged = 'A';

int remaining_ms(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return static_cast<int>(std::max<long long>(0, left.count()));
}

// Waits for `events` on `fd` until `deadline`; false on time-out or error.
bool wait_for(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    pollfd pfd{fd, events, 0};
    const int ready = ::poll(&pfd, 1, remaining_ms(deadline));
    if (ready > 0) return true;
    if (ready == 0 || errno != EINTR) return false;
  }
}

bool send_all(int fd, std::string_view bytes, Clock::time_point deadline) {
  while (!bytes.empty()) {
    if (!wait_for(fd, POLLOUT, deadline)) return false;
    const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

// Each argument ends with a zero byte; the sender ends its side after the last one.
std::string encode(const std::vector<std::string>& arguments) {
  std::string bytes;
  for (const auto& argument : arguments) {
    bytes.append(argument.data(), strnlen(argument.data(), argument.size()));
    bytes.push_back('\0');
  }
  return bytes;
}

std::vector<std::string> decode(const std::string& bytes) {
  std::vector<std::string> arguments;
  std::size_t start = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\0') continue;
    arguments.push_back(utf8_or_empty(bytes.substr(start, i - start)));
    start = i + 1;
  }
  return arguments;
}

platform::Result<void> try_forward(const std::string& socket, const std::string& bytes,
                                   Clock::time_point deadline) {
  auto connection = platform::connect_local(socket);
  if (!connection) return tl::unexpected(connection.error());
  const int fd = connection->fd();
  if (!platform::peer_runs_as(fd, ::getuid())) {
    return platform::fail(ErrorKind::Refused, "the running instance belongs to another user");
  }
  if (!send_all(fd, bytes, deadline) || ::shutdown(fd, SHUT_WR) != 0) {
    return platform::fail(ErrorKind::Failed, "the running instance did not take the arguments");
  }
  char answer = 0;
  while (wait_for(fd, POLLIN, deadline)) {
    const ssize_t got = ::recv(fd, &answer, 1, 0);
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (got == 1 && answer == kAcknowledged) return {};
    break;
  }
  return platform::fail(ErrorKind::Timeout, "the running instance did not answer");
}

}  // namespace

std::string utf8_or_empty(std::string text) {
  // QString replaces bad sequences; a round trip that changes the bytes shows one.
  const QByteArray back =
      QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toUtf8();
  if (back.size() != static_cast<qsizetype>(text.size()) ||
      std::memcmp(back.constData(), text.data(), text.size()) != 0) {
    return {};
  }
  return text;
}

platform::Result<InstancePaths> instance_paths() {
  auto lock = common_kox::storage_manager::runtime_path(kInstanceLockName);
  if (!lock) return platform::fail(ErrorKind::NotFound, lock.error().message);
  auto socket = common_kox::storage_manager::runtime_path(kInstanceSocketName);
  if (!socket) return platform::fail(ErrorKind::NotFound, socket.error().message);
  return InstancePaths{std::move(*lock), std::move(*socket)};
}

platform::Result<std::optional<std::unique_ptr<InstanceLock>>> InstanceLock::acquire(
    const InstancePaths& paths) {
  const int fd = ::open(paths.lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    const int error = errno;
    return platform::fail(platform::errno_kind(error),
                          fmt::format("cannot open {}: {}", paths.lock, std::strerror(error)),
                          error);
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK) return std::optional<std::unique_ptr<InstanceLock>>{};
    return platform::fail(platform::errno_kind(error),
                          fmt::format("cannot lock {}: {}", paths.lock, std::strerror(error)),
                          error);
  }
  // Holding the lock, a socket file left by a killed instance is ours to replace.
  ::unlink(paths.socket.c_str());
  auto listener = platform::LocalListener::open(paths.socket, 8);
  if (!listener) {
    ::close(fd);
    return tl::unexpected(listener.error());
  }
  return std::optional(std::unique_ptr<InstanceLock>(new InstanceLock(fd, std::move(*listener))));
}

InstanceLock::InstanceLock(int lock_fd, platform::LocalListener listener)
    : lock_fd_(lock_fd), listener_(std::move(listener)) {}

InstanceLock::~InstanceLock() {
  if (server_.joinable()) {
    server_.request_stop();
    server_.join();
  }
  ::close(lock_fd_);
}

void InstanceLock::serve(ArgumentsHandler handler) {
  handler_ = std::move(handler);
  server_ = std::jthread([this](std::stop_token stop) { accept_launches(stop); });
}

// All connections are served at once, each on its own deadline: a peer that connects and stays
// silent holds only its own slot, never the launch behind it.
void InstanceLock::accept_launches(const std::stop_token& stop) {
  std::deque<PendingLaunch> pending;  // oldest first
  std::vector<pollfd> watched;
  while (!stop.stop_requested()) {
    auto wake = Clock::now() + kPollStep;
    watched.assign(1, pollfd{listener_.fd(), POLLIN, 0});
    for (const auto& launch : pending) {
      watched.push_back(pollfd{launch.socket.fd(), POLLIN, 0});
      wake = std::min(wake, launch.deadline);
    }
    if (::poll(watched.data(), watched.size(), remaining_ms(wake)) < 0 && errno != EINTR) return;
    for (std::size_t i = pending.size(); i-- > 0;) {
      const bool ready = watched[i + 1].revents != 0;
      if ((ready && receive_launch(pending[i])) || Clock::now() >= pending[i].deadline) {
        pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(i));
      }
    }
    // One newcomer per turn, so that what those already here sent is read before the oldest
    // of them may have to make room.
    if (watched[0].revents == 0) continue;
    auto connection = listener_.accept(std::chrono::milliseconds(0));
    if (!connection || !platform::peer_runs_as(connection->fd(), ::getuid())) continue;
    if (pending.size() >= kMaxPendingLaunches) pending.pop_front();
    pending.push_back(PendingLaunch{std::move(*connection), Clock::now() + kReceiveWait, {}});
  }
}

bool InstanceLock::receive_launch(PendingLaunch& launch) {
  const int fd = launch.socket.fd();
  char chunk[4096];
  for (;;) {
    const ssize_t got = ::recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno != EAGAIN;
    if (got == 0) {
      if (handler_) handler_(decode(launch.bytes));
      // One byte into an empty socket: this does not wait.
      send_all(fd, std::string_view(&kAcknowledged, 1), Clock::now() + kPollStep);
      return true;
    }
    if (launch.bytes.size() + static_cast<std::size_t>(got) > kMaxForwardedBytes) return true;
    launch.bytes.append(chunk, static_cast<std::size_t>(got));
  }
}

platform::Result<void> forward_arguments(const InstancePaths& paths,
                                         const std::vector<std::string>& arguments,
                                         std::chrono::milliseconds wait) {
  const std::string bytes = encode(arguments);
  if (bytes.size() > kMaxForwardedBytes) {
    return platform::fail(ErrorKind::Refused, "the launch arguments are too long to forward");
  }
  const auto deadline = Clock::now() + wait;
  platform::Result<void> last = platform::fail(ErrorKind::Timeout, "no running instance answered");
  // The running instance may hold the lock and not listen yet: try again until the deadline.
  do {
    last = try_forward(paths.socket, bytes, deadline);
    if (last) return last;
    std::this_thread::sleep_for(kPollStep);
  } while (Clock::now() < deadline);
  return last;
}

}  // namespace orvelxr
