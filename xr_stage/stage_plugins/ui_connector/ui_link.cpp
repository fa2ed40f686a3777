#include "xr_stage/stage_plugins/ui_connector/ui_link.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <optional>
#include <string_view>
#include <variant>

#include "platform/local_socket.h"
#include "shared/common_kox/repeat_limiter.h"
#include "xr_stage/stage_plugins/ui_connector/log.h"
#include "xr_stage/stage_plugins/ui_connector/ui_line_reader.h"

namespace xr_stage::stage_plugins::ui_connector {

struct UiLink::Shared {
  SocketPathSource path_source;
  UiLinkLimits limits;
  std::atomic<bool> active{false};
  std::atomic<bool> connected{false};
  /// Whole lines, each with its line feed. The link receives from it too: a full queue drops its
  /// oldest line.
  common_kox::Receiver<std::string> pending;
  /// A line a connection died in the middle of; only connection threads touch it, one at a time.
  std::optional<std::string> unfinished;
  std::atomic<bool> has_unfinished{false};
  common_kox::Sender<ipc_messages::ServerMessage> incoming;
  /// A read error: the engine gets Exit after everything received before it.
  std::atomic<bool> read_failed{false};
  /// Repeats of "queue full" are said at most once a second, with their count.
  common_kox::RepeatLimiter queue_full_reports;
};

namespace {

using ipc_messages::ServerMessage;

// Idle links check for queued lines and the stop request at this pace.
constexpr int kPollMs = 10;

std::string error_text(int error) { return std::strerror(error); }

class Connection {
 public:
  Connection(platform::LocalSocket socket, std::shared_ptr<UiLink::Shared> shared)
      : socket_(std::move(socket)), fd_(socket_.fd()), shared_(std::move(shared)) {}
  ~Connection() {
    if (!in_flight_.empty()) {
      // The peer may have a part of it; the next connection gets it whole, first.
      shared_->unfinished = std::move(in_flight_);
      shared_->has_unfinished = true;
    }
  }

  // Serves until the peer goes or a stop is requested.
  void serve(std::stop_token stop) {
    char buffer[4096];
    while (!stop.stop_requested()) {
      if (in_flight_.empty()) take_next_line();
      const bool writing = !in_flight_.empty();
      // Nothing more is read while the engine is behind: the UI's writes then wait. With nothing
      // to write either, the wait for room is the pause.
      hand_over(writing ? std::chrono::milliseconds(0) : std::chrono::milliseconds(kPollMs));
      const bool reading = received_.empty();
      if (!reading && !writing) continue;
      const short events = static_cast<short>((reading ? POLLIN : 0) | (writing ? POLLOUT : 0));
      pollfd p{fd_, events, 0};
      const int ready = ::poll(&p, 1, kPollMs);
      if (ready < 0 && errno != EINTR) return;
      if (ready <= 0) continue;
      if (reading && (p.revents & (POLLIN | POLLHUP | POLLERR))) {
        const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        if (n > 0) {
          lines_.feed(std::string_view(buffer, static_cast<std::size_t>(n)), received_);
        } else if (n == 0) {
          log()->info("UI socket closed by the UI.");
          return;
        } else if (errno == ECONNRESET || errno == EPIPE || errno == ENOTCONN) {
          log()->info("UI socket closed by the UI.");
          return;
        } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
          log()->error("Failed to read from socket: {}", error_text(errno));
          shared_->read_failed = true;
          return;
        }
      }
      if ((p.revents & POLLOUT) && !write_some()) return;
    }
  }

 private:
  // Moves received messages on while the engine's queue has room, waiting at most `wait` for it.
  void hand_over(std::chrono::milliseconds wait) {
    while (!received_.empty()) {
      auto sent = shared_->incoming.send(std::move(received_.front()), wait);
      if (!sent) {
        received_.front() = std::move(sent.error().value);
        return;
      }
      received_.pop_front();
    }
  }

  void take_next_line() {
    if (shared_->unfinished) {
      in_flight_ = *std::exchange(shared_->unfinished, std::nullopt);
      shared_->has_unfinished = false;
    } else if (auto line = shared_->pending.try_receive()) {
      in_flight_ = std::move(*line);
    } else {
      return;
    }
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

  platform::LocalSocket socket_;
  int fd_;
  std::shared_ptr<UiLink::Shared> shared_;
  std::string in_flight_;
  std::size_t written_ = 0;
  UiLineReader lines_{shared_->limits.max_line_bytes};
  // Parsed from the last read and not yet taken by the engine's queue: at most one read's worth.
  std::deque<ServerMessage> received_;
};

// Connects and checks that the server runs as this user; nothing when it cannot be used.
std::optional<platform::LocalSocket> connect_to(const std::string& path) {
  // Non-blocking from the start: a UI whose queue is full gives EAGAIN (tried again on the timer)
  // rather than a connect that no stop request could end.
  auto socket = platform::connect_local(path);
  if (!socket) {
    log()->warn("Failed to connect to socket: {}", socket.error().text);
    return std::nullopt;
  }
  if (!platform::peer_runs_as(socket->fd(), ::getuid())) {
    log()->error("Refused the UI socket: its server is not run by this user");
    return std::nullopt;
  }
  return std::move(*socket);
}

void run_attempt(std::stop_token stop, std::shared_ptr<UiLink::Shared> shared) {
  if (auto path = shared->path_source(); !path) {
    log()->warn("Failed to get socket name: {}", path.error().message);
  } else if (auto socket = connect_to(*path)) {
    log()->info("Successfully connected to UI socket.");
    shared->connected = true;
    {
      Connection connection(std::move(*socket), shared);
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
  // A capacity of 0 would make the channel unbounded.
  auto [to_ui, pending] =
      common_kox::make_channel<std::string>(std::max<std::size_t>(limits.max_pending, 1));
  outgoing_ = std::move(to_ui);
  shared_->pending = std::move(pending);
  auto [from_ui, incoming] = common_kox::make_channel<ipc_messages::ServerMessage>(
      std::max<std::size_t>(limits.max_incoming, 1));
  shared_->incoming = std::move(from_ui);
  incoming_ = std::move(incoming);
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
  auto sent = outgoing_.try_send(std::move(*text));
  // Only this thread sends, so once the oldest line is out the next try finds room.
  while (!sent && sent.error().kind == common_kox::SendFailure::Full) {
    if (shared_->pending.try_receive()) ++dropped;
    sent = outgoing_.try_send(std::move(sent.error().value));
  }
  if (dropped == 0) return;
  if (const auto count = shared_->queue_full_reports.note(dropped)) {
    log()->warn("UI link queue full: dropped {} oldest message(s)", *count);
  }
}

std::vector<ipc_messages::ServerMessage> UiLink::take_incoming(std::size_t max) {
  std::vector<ipc_messages::ServerMessage> out;
  while (out.size() < max) {
    auto message = incoming_.try_receive();
    if (!message) break;
    out.push_back(std::move(*message));
  }
  // Exit only once everything before the read error is taken.
  if (out.size() < max && shared_->read_failed.exchange(false)) {
    out.push_back(ipc_messages::server_message::Exit{});
  }
  return out;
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
  return shared_->pending.len() + (shared_->has_unfinished ? 1 : 0);
}

}  // namespace xr_stage::stage_plugins::ui_connector
