#include "native_core/virtual_display/driver_link.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fmt/format.h>

namespace native_core::virtual_display {
namespace {

using Clock = std::chrono::steady_clock;
using platform::ErrorKind;
using platform::fail;
using std::chrono::milliseconds;

std::string limit_text(milliseconds limit) {
  if (limit.count() % 1000 == 0) return fmt::format("{}s", limit.count() / 1000);
  return fmt::format("{}ms", limit.count());
}

}  // namespace

DriverLink::DriverLink(platform::LocalSocket socket, Timing timing)
    : socket_(std::move(socket)), timing_(timing) {}

platform::Result<DriverLink> DriverLink::connect(const std::string& path, Timing timing) {
  auto socket = platform::connect_local(path);
  if (!socket) {
    return fail(socket.error().kind,
                "Failed to connect to driver: Failed to open pipe: " + socket.error().text);
  }
  // A socket in our runtime folder that another user serves is not our driver.
  if (!platform::peer_runs_as(socket->fd(), ::getuid())) {
    return fail(
        ErrorKind::Refused,
        "Failed to connect to driver: Failed to open pipe: the driver runs as another user");
  }
  return over(std::move(*socket), timing);
}

platform::Result<DriverLink> DriverLink::over(platform::LocalSocket socket, Timing timing) {
  const int flags = ::fcntl(socket.fd(), F_GETFL);
  if (flags < 0 || ::fcntl(socket.fd(), F_SETFL, flags | O_NONBLOCK) != 0) {
    const int error = errno;
    return fail(platform::errno_kind(error),
                fmt::format("Failed to connect to driver: {}", std::strerror(error)), error);
  }
  DriverLink link(std::move(socket), timing);
  if (auto sent = link.send(encode_state_request()); !sent) {
    return fail(sent.error().kind, "Failed to request state: " + sent.error().text);
  }
  const auto deadline = Clock::now() + timing.state_reply;
  for (;;) {
    while (auto message = link.next_message()) {
      // Change events that come first are not the answer.
      if (auto* state = std::get_if<StateReply>(&*message)) {
        link.monitors_ = std::move(state->monitors);
        return link;
      }
    }
    if (link.broken_) return fail(ErrorKind::Failed, "Failed to request state: " + *link.broken_);
    const auto now = Clock::now();
    if (now >= deadline) {
      return fail(ErrorKind::Timeout,
                  fmt::format("Failed to request state: Did not get a response in time ({})",
                              limit_text(timing.state_reply)));
    }
    if (auto read = link.read_some(std::chrono::duration_cast<milliseconds>(deadline - now));
        !read) {
      link.broken_ = read.error().text;
    }
  }
}

platform::Result<void> DriverLink::add(DriverMonitor monitor) {
  if (auto problem = check_new_monitor(monitors_, monitor))
    return fail(ErrorKind::Failed, *problem);
  monitors_.push_back(std::move(monitor));
  return {};
}

void DriverLink::remove(const std::vector<std::uint32_t>& ids) {
  std::erase_if(monitors_, [&](const DriverMonitor& m) {
    return std::find(ids.begin(), ids.end(), m.id) != ids.end();
  });
}

void DriverLink::remove_all() { monitors_.clear(); }

platform::Result<void> DriverLink::notify() { return send(encode_notify(monitors_)); }

void DriverLink::pump(milliseconds wait) {
  while (!broken_) {
    auto read = read_some(wait);
    if (!read) {
      broken_ = read.error().text;
      return;
    }
    // Events are not folded into the list; reading them only keeps the socket drained.
    while (next_message()) {
    }
    if (!*read) return;
    wait = milliseconds(0);
  }
}

platform::Result<bool> DriverLink::read_some(milliseconds wait) {
  pollfd p{socket_.fd(), POLLIN, 0};
  const int ready = ::poll(&p, 1, static_cast<int>(std::max<std::int64_t>(wait.count(), 0)));
  if (ready < 0 && errno != EINTR) {
    return fail(ErrorKind::Failed,
                fmt::format("Failed to receive message (pipe broken): {}", std::strerror(errno)));
  }
  if (ready <= 0) return false;
  char buffer[65536];
  const ssize_t n = ::recv(socket_.fd(), buffer, sizeof buffer, MSG_DONTWAIT);
  if (n == 0) return fail(ErrorKind::Failed, "Pipe closed");
  if (n < 0) {
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return false;
    return fail(ErrorKind::Failed,
                fmt::format("Failed to receive message (pipe broken): {}", std::strerror(errno)));
  }
  if (!frames_.append(std::string_view(buffer, static_cast<std::size_t>(n)))) {
    return fail(ErrorKind::Failed,
                "Failed to receive message (pipe broken): a message without its end");
  }
  return true;
}

std::optional<DriverMessage> DriverLink::next_message() {
  while (auto text = frames_.next()) {
    if (auto message = decode_driver_message(*text)) return message;
    // Neither a reply nor an event: dropped.
  }
  return std::nullopt;
}

platform::Result<void> DriverLink::send(const std::string& framed) {
  if (broken_) return fail(ErrorKind::Failed, "Failed to send message (pipe broken): " + *broken_);
  std::string_view rest = framed;
  auto deadline = Clock::now() + timing_.write;
  while (!rest.empty()) {
    pollfd p{socket_.fd(), POLLOUT, 0};
    const int ready = ::poll(&p, 1, 100);
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0 || !(p.revents & (POLLOUT | POLLERR | POLLHUP))) {
      if (Clock::now() >= deadline) {
        // Part of a message may be out: nothing more can go over this socket.
        broken_ = "the driver takes nothing";
        return fail(ErrorKind::Timeout, "Failed to send message: " + *broken_);
      }
      continue;
    }
    const ssize_t n = ::send(socket_.fd(), rest.data(), rest.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
      const int error = errno;
      broken_ = std::strerror(error);
      if (error == EPIPE || error == ECONNRESET) {
        return fail(ErrorKind::Failed, "Failed to send message (pipe broken): " + *broken_);
      }
      return fail(ErrorKind::Failed, "Failed to send message: " + *broken_);
    }
    rest.remove_prefix(static_cast<std::size_t>(n));
    deadline = Clock::now() + timing_.write;
  }
  if (!rest.empty()) {
    broken_ = std::strerror(errno);
    return fail(ErrorKind::Failed, "Failed to send message: " + *broken_);
  }
  return {};
}

}  // namespace native_core::virtual_display
