#include "native_core/api/services/socket_service.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <future>
#include <mutex>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>
#include <boost/asio/local/stream_protocol.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/write.hpp>

#include "native_core/api/services/log.h"
#include "native_core/bridge/executor.h"
#include "platform/local_socket.h"
#include "platform/process_limits.h"
#include "shared/common_kox/console.h"
#include "shared/common_kox/logging/logging.h"
#include "shared/common_kox/repeat_limiter.h"
#include "shared/common_kox/storage_manager.h"

namespace native_core::api::services {
namespace {

namespace asio = boost::asio;
using Local = asio::local::stream_protocol;
using ipc_messages::ClientMessage;
using ipc_messages::ServerMessage;
using Strand = asio::strand<asio::any_io_executor>;
using namespace socket_service;

void close_on_exec(int fd) { ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) | FD_CLOEXEC); }

// A socket left behind by a server that is gone is removed; anything else at the path (a live
// server, a file, a link, another user's socket) is left alone and reported.
platform::Result<void> reset_stale_socket(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) {
    if (errno == ENOENT) return {};
    const int error = errno;
    return platform::fail(platform::errno_kind(error),
                          fmt::format("Failed to reset socket: {}", std::strerror(error)), error);
  }
  if (!S_ISSOCK(info.st_mode) || info.st_uid != ::geteuid()) {
    return platform::fail(
        platform::ErrorKind::Refused,
        fmt::format("Failed to reset socket: {} is not a socket of this user", path));
  }
  // The probe does not wait: a live server with a full queue answers EAGAIN and is left alone.
  const auto probe = platform::connect_local(path);
  if (probe) {
    return platform::fail(
        platform::ErrorKind::Busy,
        fmt::format("Failed to reset socket: a server is already listening at {}", path));
  }
  if (probe.error().code != ECONNREFUSED) {
    return platform::fail(probe.error().kind,
                          fmt::format("Failed to reset socket: {}", probe.error().text),
                          probe.error().code);
  }
  if (::unlink(path.c_str()) != 0) {
    const int error = errno;
    return platform::fail(platform::errno_kind(error),
                          fmt::format("Failed to reset socket: {}", std::strerror(error)), error);
  }
  common_kox::print_line("Removed stale socket at " + path);
  return {};
}

struct Channel {
  std::mutex mutex;
  std::condition_variable room;
  std::size_t pending = 0;
  bool closed = false;
};

}  // namespace

// Everything of one loop runs on its strand: the acceptor, the client list and every connection.
class SocketService::Loop : public std::enable_shared_from_this<SocketService::Loop> {
 public:
  Loop(asio::any_io_executor executor, EventSink<ClientMessage> sink, const Options& options)
      : strand_(asio::make_strand(executor)),
        acceptor_(strand_),
        retry_(strand_),
        sink_(std::move(sink)),
        allowed_uid_(options.allowed_uid.value_or(::geteuid())),
        stall_limit_(options.write_stall_limit),
        max_queued_bytes_(options.max_queued_bytes),
        max_clients_(std::max<std::size_t>(options.max_clients, 1)),
        idle_limit_(options.idle_limit) {}

  // On the caller's thread, before any task of the loop runs.
  platform::Result<void> open(const std::string& path) {
    if (auto reset = reset_stale_socket(path); !reset) return reset;
    auto listener = platform::LocalListener::open(path, asio::socket_base::max_listen_connections);
    boost::system::error_code error;
    if (listener) acceptor_.assign(Local(), listener->release(), error);
    if (!listener || error) {
      acceptor_.close(error);
      return platform::fail(listener ? platform::ErrorKind::Failed : listener.error().kind,
                            fmt::format("Failed to create listener: {}",
                                        listener ? error.message() : listener.error().text));
    }
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) bound_ = std::pair{info.st_dev, info.st_ino};
    path_ = path;
    return {};
  }

  void start() {
    alive_ = true;
    asio::post(strand_, [self = shared_from_this()] { self->accept(); });
  }

  // A loop that never ran: senders learn that it is gone.
  void fail() {
    std::lock_guard lock(channel_.mutex);
    channel_.closed = true;
    sink_ = {};
  }

  bool alive() const { return alive_; }

  platform::Result<void> send(const ServerMessage& message) {
    {
      std::unique_lock lock(channel_.mutex);
      channel_.room.wait(lock,
                         [&] { return channel_.closed || channel_.pending < kChannelCapacity; });
      if (channel_.closed)
        return platform::fail(platform::ErrorKind::Failed, std::string(kErrorSendingEvent));
      ++channel_.pending;
    }
    asio::post(strand_, [self = shared_from_this(), message] {
      self->broadcast(message);
      {
        std::lock_guard lock(self->channel_.mutex);
        --self->channel_.pending;
      }
      self->channel_.room.notify_one();
    });
    return {};
  }

  // Ends the loop; with `wait`, returns once every connection is closed (or after a time limit,
  // should the runtime no longer run).
  void stop(bool wait) {
    if (strand_.running_in_this_thread()) {
      teardown(kServerShutdown);
      return;
    }
    auto done = std::make_shared<std::promise<void>>();
    auto finished = done->get_future();
    asio::post(strand_, [self = shared_from_this(), done] {
      self->teardown(kServerShutdown);
      done->set_value();
    });
    if (wait) finished.wait_for(std::chrono::seconds(5));
  }

 private:
  class Connection;

  void accept() {
    if (ended_) return;
    acceptor_.async_accept(
        [self = shared_from_this()](boost::system::error_code error, Local::socket socket) {
          self->on_accept(error, std::move(socket));
        });
  }

  // Lets in only peers of the allowed user, checked before a byte is read.
  void on_accept(const boost::system::error_code& error, Local::socket socket);

  // Queues the message's line for every renderer; none waits for another.
  void broadcast(const ServerMessage& message);

  // At the bound, makes room by closing the connection quiet for longest, if it has been quiet
  // long enough; false when there is no room.
  bool make_room();

  void forget(const Connection* connection) {
    for (std::size_t i = 0; i < clients_.size(); ++i) {
      if (clients_[i].get() == connection) {
        socket_service_log()->info("Removing sender: {}", i);
        clients_.erase(clients_.begin() + static_cast<std::ptrdiff_t>(i));
        return;
      }
    }
  }

  // Every connection is closed when the loop ends, so no renderer keeps a dead link.
  void teardown(std::string_view report);

  // Only the socket this loop made: a newer server may already own the path.
  void remove_socket_file() {
    if (!bound_ || path_.empty()) return;
    struct stat info {};
    if (::lstat(path_.c_str(), &info) == 0 && S_ISSOCK(info.st_mode) &&
        std::pair{info.st_dev, info.st_ino} == *bound_) {
      ::unlink(path_.c_str());
    }
  }

  Strand strand_;
  Local::acceptor acceptor_;
  asio::steady_timer retry_;
  EventSink<ClientMessage> sink_;
  uid_t allowed_uid_;
  std::chrono::milliseconds stall_limit_;
  std::size_t max_queued_bytes_;
  std::size_t max_clients_;
  std::chrono::milliseconds idle_limit_;
  common_kox::RepeatLimiter accept_failures_;
  common_kox::RepeatLimiter refusals_;
  std::string path_;
  std::optional<std::pair<dev_t, ino_t>> bound_;
  std::vector<std::shared_ptr<Connection>> clients_;
  Channel channel_;
  std::atomic<bool> alive_ = false;
  bool ended_ = false;
};

// One renderer: reads its lines and writes the broadcast lines from its own queue.
class SocketService::Loop::Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(Local::socket socket, std::weak_ptr<Loop> loop, EventSink<ClientMessage> sink,
             std::chrono::milliseconds stall_limit, std::size_t max_queued_bytes)
      : socket_(std::move(socket)),
        loop_(std::move(loop)),
        sink_(std::move(sink)),
        stall_limit_(stall_limit),
        max_queued_bytes_(max_queued_bytes) {}

  void start() { read(); }
  /// When the renderer last sent a byte (or connected).
  std::chrono::steady_clock::time_point last_heard() const { return last_heard_; }

  void send(const std::shared_ptr<const std::string>& line) {
    if (closed_) return;
    const bool stalled =
        writing_ && std::chrono::steady_clock::now() - write_started_ > stall_limit_;
    if (stalled || queued_ + line->size() > max_queued_bytes_) {
      socket_service_log()->warn("Client is not reading its messages; disconnecting it");
      close();
      return;
    }
    queue_.push_back(line);
    queued_ += line->size();
    if (!writing_) write_next();
  }

  // Ends the connection once; the UI hears Disconnected for every connection that ends.
  void close() {
    if (closed_) return;
    closed_ = true;
    boost::system::error_code ignored;
    socket_.shutdown(Local::socket::shutdown_both, ignored);
    socket_.close(ignored);
    queue_.clear();
    sink_.add(ClientMessage{ipc_messages::client_message::Disconnected{}});
    socket_service_log()->info("Client disconnected");
    sink_ = {};
    if (auto loop = loop_.lock()) loop->forget(this);
  }

 private:
  void read() {
    socket_.async_read_some(
        asio::buffer(buffer_),
        [self = shared_from_this()](boost::system::error_code error, std::size_t count) {
          self->on_read(error, count);
        });
  }

  void on_read(const boost::system::error_code& error, std::size_t count) {
    if (closed_) return;
    last_heard_ = std::chrono::steady_clock::now();
    if (error == asio::error::eof) {
      if (!line_.empty()) handle_line(std::exchange(line_, {}));
      socket_service_log()->info("Connection closed by client.");
      close();
      return;
    }
    if (error) {
      socket_service_log()->error("Failed to read from client: {}", error.message());
      close();
      return;
    }
    // Only the new bytes can hold a line feed that was not seen before.
    std::size_t search_from = line_.size();
    line_.append(buffer_.data(), count);
    std::size_t start = 0;
    for (;;) {
      const auto end = line_.find('\n', search_from);
      if (end == std::string::npos) break;
      if (end - start > kMaxLineBytes) return refuse_long_line();
      handle_line(std::string_view(line_).substr(start, end - start));
      if (closed_) return;
      start = end + 1;
      search_from = start;
    }
    line_.erase(0, start);
    if (line_.size() > kMaxLineBytes) return refuse_long_line();
    read();
  }

  void refuse_long_line() {
    socket_service_log()->warn("Message from client is longer than {} bytes; disconnecting it",
                               kMaxLineBytes);
    close();
  }

  void handle_line(std::string_view line) {
    if (line.empty()) return;
    auto message = ipc_messages::read_client_message(line);
    if (!message) {
      socket_service_log()->warn("Invalid message from client: {}", message.error().text);
      return;
    }
    sink_.add(*message);
  }

  void write_next() {
    if (queue_.empty()) {
      writing_ = false;
      return;
    }
    writing_ = true;
    write_started_ = std::chrono::steady_clock::now();
    asio::async_write(socket_, asio::buffer(*queue_.front()),
                      [self = shared_from_this()](boost::system::error_code error, std::size_t) {
                        self->on_written(error);
                      });
  }

  void on_written(const boost::system::error_code& error) {
    if (closed_) return;
    if (error) {
      socket_service_log()->error("Failed to send to client: {}", error.message());
      close();
      return;
    }
    queued_ -= queue_.front()->size();
    queue_.pop_front();
    write_next();
  }

  Local::socket socket_;
  std::weak_ptr<Loop> loop_;
  EventSink<ClientMessage> sink_;
  std::array<char, kReadChunk> buffer_{};
  std::string line_;
  std::deque<std::shared_ptr<const std::string>> queue_;
  std::size_t queued_ = 0;
  std::chrono::milliseconds stall_limit_;
  std::size_t max_queued_bytes_;
  std::chrono::steady_clock::time_point write_started_;
  std::chrono::steady_clock::time_point last_heard_ = std::chrono::steady_clock::now();
  bool writing_ = false;
  bool closed_ = false;
};

void SocketService::Loop::on_accept(const boost::system::error_code& error, Local::socket socket) {
  if (ended_ || error == asio::error::operation_aborted) return;
  if (error) {
    // Out of descriptors, this repeats every pause: said at most once a second, with a count.
    if (const auto times = accept_failures_.note()) {
      sink_.add_error(fmt::format("There was an error with an incoming connection: {}{}",
                                  error.message(),
                                  *times > 1 ? fmt::format(" ({} times)", *times) : ""));
    }
    if (error == asio::error::broken_pipe) {
      socket_service_log()->error("Fatal socket error. Shutting down server loop.");
      teardown({});
      return;
    }
    // Out of descriptors and the like pass; a short pause keeps the loop from spinning.
    retry_.expires_after(std::chrono::milliseconds(100));
    retry_.async_wait([self = shared_from_this()](boost::system::error_code e) {
      if (!e) self->accept();
    });
    return;
  }
  close_on_exec(socket.native_handle());
  const auto peer = platform::peer_credentials(socket.native_handle());
  if (!peer || peer->user_id != allowed_uid_) {
    socket_service_log()->warn("Refused a connection from user {}: only user {} may connect",
                               peer ? peer->user_id : 0, allowed_uid_);
    boost::system::error_code ignored;
    socket.close(ignored);
    accept();
    return;
  }
  if (!make_room()) {
    if (const auto times = refusals_.note()) {
      socket_service_log()->warn(
          "Refused {} connection(s): {} renderers are connected and none is idle", *times,
          clients_.size());
    }
    boost::system::error_code ignored;
    socket.close(ignored);
    accept();
    return;
  }
  auto connection = std::make_shared<Connection>(std::move(socket), weak_from_this(), sink_,
                                                 stall_limit_, max_queued_bytes_);
  sink_.add(ClientMessage{ipc_messages::client_message::Connected{}});
  clients_.push_back(connection);
  connection->start();
  accept();
}

bool SocketService::Loop::make_room() {
  if (clients_.size() < max_clients_) return true;
  auto quietest = std::min_element(
      clients_.begin(), clients_.end(),
      [](const auto& a, const auto& b) { return a->last_heard() < b->last_heard(); });
  const auto quiet = std::chrono::steady_clock::now() - (*quietest)->last_heard();
  if (quiet < idle_limit_) return false;
  socket_service_log()->info("Closing a connection idle for {} ms to make room for a new one",
                             std::chrono::duration_cast<std::chrono::milliseconds>(quiet).count());
  auto closing = *quietest;  // close() removes it from the list
  closing->close();
  return true;
}

void SocketService::Loop::broadcast(const ServerMessage& message) {
  if (ended_) return;
  auto text = ipc_messages::write_server_message(message);
  if (!text) {
    socket_service_log()->error("Failed to serialize server message: {}", text.error().text);
    return;
  }
  if (clients_.empty()) {
    socket_service_log()->info("Failed to send to client: No clients connected");
    return;
  }
  text->push_back('\n');
  auto line = std::make_shared<const std::string>(std::move(*text));
  // A copy: a client that fails is removed from the list while we go through it.
  auto clients = clients_;
  for (auto& client : clients) client->send(line);
}

// Every connection is closed when the loop ends, so no renderer keeps a dead link.
void SocketService::Loop::teardown(std::string_view report) {
  if (ended_) return;
  ended_ = true;
  alive_ = false;
  boost::system::error_code ignored;
  acceptor_.close(ignored);
  retry_.cancel();
  {
    std::lock_guard lock(channel_.mutex);
    channel_.closed = true;
  }
  channel_.room.notify_all();
  if (!report.empty()) sink_.add_error(report);
  auto clients = std::move(clients_);
  for (auto& client : clients) client->close();
  remove_socket_file();
  sink_ = {};
}

SocketService::SocketService()
    : SocketService(bridge::BridgeExecutor::instance().runtime().get_executor()) {}

SocketService::SocketService(boost::asio::any_io_executor executor, Options options)
    : executor_(std::move(executor)), options_(std::move(options)) {}

SocketService::~SocketService() { end_loop(false); }

void SocketService::client_messages(EventSink<ClientMessage> sink) { sink_ = std::move(sink); }

platform::Result<void> SocketService::start_server() {
  if (!sink_.valid())
    return platform::fail(platform::ErrorKind::Failed, std::string(kClientTxNotSet));
  // Idle peers must not leave the process without a descriptor for its own files.
  (void)platform::raise_descriptor_limit();
  end_loop(true);
  auto loop = std::make_shared<Loop>(executor_, sink_, options_);
  loop_ = loop;
  std::string path;
  if (options_.socket_path) {
    path = *options_.socket_path;
  } else if (auto name = common_kox::storage_manager::ui_socket_name()) {
    path = *name;
  } else {
    sink_.add_error(fmt::format("Failed to get socket name: {}", name.error().message));
    loop->fail();
    return {};
  }
  if (auto opened = loop->open(path); !opened) {
    sink_.add_error(opened.error().text);
    loop->fail();
    return {};
  }
  loop->start();
  return {};
}

void SocketService::stop_server() { end_loop(true); }

bool SocketService::is_running() const { return loop_ && loop_->alive(); }

platform::Result<void> SocketService::send_event(const ServerMessage& message) {
  if (!loop_) return platform::fail(platform::ErrorKind::Failed, std::string(kSenderNotAvailable));
  return loop_->send(message);
}

void SocketService::end_loop(bool wait) {
  if (!loop_) return;
  loop_->stop(wait);
  loop_.reset();
}

}  // namespace native_core::api::services
