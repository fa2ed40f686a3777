#pragma once
// UiLink: the renderer's client of the UI link socket. Newline-delimited JSON, one message a
// line. Outgoing messages wait in a bounded queue until a connection takes them, so nothing
// written while the UI is away is lost unless the queue overflows (oldest dropped first). A line
// leaves the queue only once it has been written whole; a connection that dies in the middle of
// a line sends that line again, whole, on the next connection.

#include <cstddef>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <tl/expected.hpp>

#include "shared/common_kox/channel.h"
#include "shared/common_kox/storage_manager.h"
#include "shared/ipc_messages/client_message.h"
#include "shared/ipc_messages/server_message.h"

namespace xr_stage::stage_plugins::ui_connector {

/// Gives the socket path for each attempt (the UI's socket by default; a test's private one).
using SocketPathSource =
    std::function<tl::expected<std::string, common_kox::storage_manager::StorageError>()>;

/// Limits of one link.
struct UiLinkLimits {
  std::size_t max_pending = 1024;        // queued outgoing lines (at least 1)
  std::size_t max_line_bytes = 1 << 20;  // an incoming line longer than this is dropped
  // Received messages the engine has not taken yet (at least 1). While they are this many the
  // link reads nothing more, so a UI that sends faster than the engine handles waits.
  std::size_t max_incoming = 1024;
};

class UiLink {
 public:
  explicit UiLink(SocketPathSource path_source = common_kox::storage_manager::ui_socket_name,
                  UiLinkLimits limits = {});
  ~UiLink();
  UiLink(const UiLink&) = delete;
  UiLink& operator=(const UiLink&) = delete;

  /// Queues a message for the UI. A message that cannot be written as JSON is dropped with a log
  /// line. When the queue is full the oldest lines go first.
  void send(const ipc_messages::ClientMessage& message);
  /// The messages received since the last call, oldest first; at most `max` of them, the rest
  /// wait for the next call.
  std::vector<ipc_messages::ServerMessage> take_incoming(
      std::size_t max = std::numeric_limits<std::size_t>::max());
  /// Calls `notify` on the connection thread whenever a message arrives (to wake a sleeping
  /// frame loop); empty: no calls.
  void on_incoming(std::function<void()> notify) const { incoming_.on_arrival(std::move(notify)); }
  /// Starts one connection attempt unless a connection thread is already running.
  void start_attempt();
  /// True while a connection thread is connecting or serving; false once it has ended.
  bool active() const;
  /// True while connected to the UI.
  bool connected() const;
  /// Lines waiting to be written.
  std::size_t pending_count() const;

  /// What the link shares with its connection thread (defined in the .cpp).
  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
  common_kox::Sender<std::string> outgoing_;
  common_kox::Receiver<ipc_messages::ServerMessage> incoming_;
  std::jthread worker_;
};

}  // namespace xr_stage::stage_plugins::ui_connector
