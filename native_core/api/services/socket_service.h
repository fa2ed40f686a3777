#pragma once
// The UI link's server: a Unix socket that renderers connect to. Every `ClientMessage` line a
// renderer writes goes to the UI's stream; every `ServerMessage` the UI sends is written to every
// connected renderer. One JSON message per line; only this user's processes get in.

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <sys/types.h>
#include <boost/asio/any_io_executor.hpp>
#include <tl/expected.hpp>

#include "native_core/api/services/event_sink.h"
#include "platform/error.h"
#include "shared/ipc_messages/client_message.h"
#include "shared/ipc_messages/server_message.h"

namespace native_core::api::services {

namespace socket_service {
inline constexpr std::size_t kChannelCapacity = 256;  // messages between the UI and the loop
inline constexpr std::size_t kReadChunk = 1024;
inline constexpr std::size_t kMaxLineBytes = 1 << 20;  // a longer line ends its connection
/// Each renderer has its own output queue, so a renderer that stops reading holds up no one; it
/// is dropped when its current write has not finished for this long, or its queue grows past
/// the byte bound.
inline constexpr std::chrono::milliseconds kWriteStallLimit{10'000};
inline constexpr std::size_t kMaxQueuedBytes = 64 << 20;
/// Renderers connected at once. A newcomer past the bound takes the place of the connection
/// that has sent nothing for longest, once that one has been quiet for `kIdleLimit`; otherwise
/// it is refused. Quiet renderers are left alone while there is room: the link has no
/// keep-alive, so a renderer may rightly stay silent for hours.
inline constexpr std::size_t kMaxClients = 64;
inline constexpr std::chrono::milliseconds kIdleLimit{30'000};

inline constexpr std::string_view kClientTxNotSet = "Client tx is not set";
inline constexpr std::string_view kSenderNotAvailable = "Sender is not available";
inline constexpr std::string_view kErrorSendingEvent = "Error sending event";
inline constexpr std::string_view kServerShutdown = "Server shutdown";
}  // namespace socket_service

/// Where the server listens and whom it lets in; the defaults are the UI link's.
struct SocketServiceOptions {
  std::optional<std::string> socket_path;  // default: ui_socket_name()
  std::optional<uid_t> allowed_uid;        // default: our own effective user
  std::chrono::milliseconds write_stall_limit = socket_service::kWriteStallLimit;
  std::size_t max_queued_bytes = socket_service::kMaxQueuedBytes;
  std::size_t max_clients = socket_service::kMaxClients;
  std::chrono::milliseconds idle_limit = socket_service::kIdleLimit;
};

class SocketService {
 public:
  using Options = SocketServiceOptions;

  /// On the library's async runtime.
  SocketService();
  /// Runs its loop and connections on `executor`.
  explicit SocketService(boost::asio::any_io_executor executor, Options options = {});
  ~SocketService();
  SocketService(SocketService&&) = default;
  SocketService& operator=(SocketService&&) = delete;

  /// Stores the UI's stream; a running loop keeps the one it was started with.
  void client_messages(EventSink<ipc_messages::ClientMessage> sink);
  /// Starts a new loop, ending a running one (its renderers are disconnected). Failures of the
  /// socket are reported on the stream, and the loop then does not run.
  platform::Result<void> start_server();
  /// Ends the loop and disconnects every renderer; returns once they are closed.
  void stop_server();
  /// Whether a loop is alive now (it ends by itself on a fatal socket error).
  bool is_running() const;
  /// Queues the message for every renderer; waits while kChannelCapacity messages are pending.
  platform::Result<void> send_event(const ipc_messages::ServerMessage& message);

  class Loop;

 private:
  void end_loop(bool wait);

  boost::asio::any_io_executor executor_;
  Options options_;
  EventSink<ipc_messages::ClientMessage> sink_;
  std::shared_ptr<Loop> loop_;
};

}  // namespace native_core::api::services
