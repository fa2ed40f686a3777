#include "xr_stage/stage_plugins/ui_connector/ui_link.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <variant>

#include "xr_stage/stage_plugins/ui_connector/log.h"

namespace xr_stage::stage_plugins::ui_connector {

struct UiLink::Shared {
  SocketPathSource path_source;
  UiLinkLimits limits;
  std::atomic<bool> active{false};
  std::atomic<bool> connected{false};
  mutable std::mutex pending_mutex;
  std::deque<std::string> pending;  // whole lines, each with its line feed
  std::mutex incoming_mutex;
  std::vector<ipc_messages::ServerMessage> incoming;
};

namespace {

// A parse error quotes the text it stumbled on, which may be typed keys: the quotes stay, what
// they held does not.
std::string without_quoted_text(std::string_view error) {
  std::string out;
  bool quoted = false;
  for (const char c : error) {
    if (c == '"') {
      out += quoted ? "\"" : "\"...";
      quoted = !quoted;
    } else if (!quoted) {
      out += c;
    }
  }
  return out;
}

using ipc_messages::ServerMessage;

// Idle links check for queued lines and the stop request at this pace.
constexpr int kPollMs = 10;

std::string error_text(int error) { return std::strerror(error); }

// Only the variant goes to the log: payloads carry typed keys and popup texts.
std::string_view variant_name(const ServerMessage& message) {
  return std::visit([](const auto& v) { return std::decay_t<decltype(v)>::json_variant().name; },
                    static_cast<const ServerMessage::variant&>(message));
}

class Connection {
 public:
  Connection(int fd, std::shared_ptr<UiLink::Shared> shared)
      : fd_(fd), shared_(std::move(shared)) {}
  ~Connection() {
    if (!in_flight_.empty()) {
      // The peer may have a part of it; the next connection gets it whole.
      std::lock_guard lock(shared_->pending_mutex);
      shared_->pending.push_front(std::move(in_flight_));
    }
    ::close(fd_);
  }

  // Serves until the peer goes or a stop is requested.
  void serve(std::stop_token stop) {
    char buffer[4096];
    while (!stop.stop_requested()) {
      if (in_flight_.empty()) take_next_line();
      pollfd p{fd_, static_cast<short>(POLLIN | (in_flight_.empty() ? 0 : POLLOUT)), 0};
      const int ready = ::poll(&p, 1, kPollMs);
      if (ready < 0 && errno != EINTR) return;
      if (ready <= 0) continue;
      if (p.revents & (POLLIN | POLLHUP | POLLERR)) {
        const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        if (n > 0) {
          split_lines(std::string_view(buffer, static_cast<std::size_t>(n)));
        } else if (n == 0) {
          log()->info("UI socket closed by the UI.");
          return;
        } else if (errno == ECONNRESET || errno == EPIPE || errno == ENOTCONN) {
          log()->info("UI socket closed by the UI.");
          return;
        } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
          log()->error("Failed to read from socket: {}", error_text(errno));
          std::lock_guard lock(shared_->incoming_mutex);
          shared_->incoming.emplace_back(ipc_messages::server_message::Exit{});
          return;
        }
      }
      if ((p.revents & POLLOUT) && !write_some()) return;
    }
  }

 private:
  void take_next_line() {
    std::lock_guard lock(shared_->pending_mutex);
    if (shared_->pending.empty()) return;
    in_flight_ = std::move(shared_->pending.front());
    shared_->pending.pop_front();
    written_ = 0;
  }

  bool write_some() {
    const ssize_t n = ::send(fd_, in_flight_.data() + written_, in_flight_.size() - written_,
                             MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return true;
      log()->warn("Failed to write to socket: {}", error_text(errno));
      return false;
    }
    written_ += static_cast<std::size_t>(n);
    if (written_ == in_flight_.size()) in_flight_.clear();
    return true;
  }

  void split_lines(std::string_view bytes) {
    while (!bytes.empty()) {
      const auto feed = bytes.find('\n');
      const auto part = bytes.substr(0, feed);
      if (!discarding_) line_.append(part);
      if (!discarding_ && line_.size() > shared_->limits.max_line_bytes) {
        log()->warn("Dropped an incoming line longer than {} bytes",
                    shared_->limits.max_line_bytes);
        line_.clear();
        discarding_ = true;
      }
      if (feed == std::string_view::npos) return;
      bytes.remove_prefix(feed + 1);
      if (discarding_) {
        discarding_ = false;
        continue;
      }
      handle_line();
      line_.clear();
    }
  }

  void handle_line() {
    if (line_.empty()) return;
    auto message = ipc_messages::read_server_message(line_);
    if (!message) {
      log()->warn("Got invalid message (parse error: {}): {} bytes",
                  without_quoted_text(message.error().text), line_.size());
      return;
    }
    log()->debug("Got message: {}", variant_name(*message));
    std::lock_guard lock(shared_->incoming_mutex);
    shared_->incoming.push_back(std::move(*message));
  }

  int fd_;
  std::shared_ptr<UiLink::Shared> shared_;
  std::string in_flight_;
  std::size_t written_ = 0;
  std::string line_;
  bool discarding_ = false;
};

// Connects and checks that the server runs as this user; -1 when it cannot be used.
int connect_to(const std::string& path) {
  // Non-blocking from the start: a UI whose queue is full gives EAGAIN (tried again on the timer)
  // rather than a connect that no stop request could end.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    log()->warn("Failed to connect to socket: {}", error_text(errno));
    return -1;
  }
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) {
    log()->warn("Failed to connect to socket: the path is too long");
    ::close(fd);
    return -1;
  }
  std::memcpy(address.sun_path, path.data(), path.size());
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    log()->warn("Failed to connect to socket: {}", error_text(errno));
    ::close(fd);
    return -1;
  }
  ucred peer{};
  socklen_t size = sizeof peer;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != ::getuid()) {
    log()->error("Refused the UI socket: its server is not run by this user");
    ::close(fd);
    return -1;
  }
  return fd;
}

void run_attempt(std::stop_token stop, std::shared_ptr<UiLink::Shared> shared) {
  if (auto path = shared->path_source(); !path) {
    log()->warn("Failed to get socket name: {}", path.error().message);
  } else if (const int fd = connect_to(*path); fd >= 0) {
    log()->info("Successfully connected to UI socket.");
    shared->connected = true;
    {
      Connection connection(fd, shared);
      connection.serve(stop);
    }
    shared->connected = false;
    log()->info("Disconnected from UI socket.");
  }
  shared->active = false;
}

}  // namespace

UiLink::UiLink(SocketPathSource path_source, UiLinkLimits limits)
    : shared_(std::make_shared<Shared>()) {
  shared_->path_source = std::move(path_source);
  shared_->limits = limits;
}

UiLink::~UiLink() {
  if (worker_.joinable()) {
    worker_.request_stop();
    worker_.join();
  }
}

void UiLink::send(const ipc_messages::ClientMessage& message) {
  auto text = ipc_messages::write_client_message(message);
  if (!text) {
    log()->warn("Dropped a message that cannot be written: {}", text.error().text);
    return;
  }
  text->push_back('\n');
  std::size_t dropped = 0;
  {
    std::lock_guard lock(shared_->pending_mutex);
    shared_->pending.push_back(std::move(*text));
    while (shared_->pending.size() > shared_->limits.max_pending) {
      shared_->pending.pop_front();
      ++dropped;
    }
  }
  if (dropped > 0) {
    log()->warn("UI link queue full: dropped {} oldest message(s)", dropped);
  }
}

std::vector<ipc_messages::ServerMessage> UiLink::take_incoming() {
  std::lock_guard lock(shared_->incoming_mutex);
  return std::exchange(shared_->incoming, {});
}

void UiLink::start_attempt() {
  if (shared_->active.exchange(true)) return;
  if (worker_.joinable()) worker_.join();  // it has ended: active was false
  log()->info("Attempting to connect to UI socket...");
  worker_ = std::jthread(run_attempt, shared_);
}

bool UiLink::active() const { return shared_->active; }
bool UiLink::connected() const { return shared_->connected; }

std::size_t UiLink::pending_count() const {
  std::lock_guard lock(shared_->pending_mutex);
  return shared_->pending.size();
}

}  // namespace xr_stage::stage_plugins::ui_connector
