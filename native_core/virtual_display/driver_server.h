#pragma once
// The server end of the virtual display driver's socket: it keeps the driver's list of monitors,
// answers the state request with it, and hands every valid full list to whatever shows the
// monitors (spare X outputs in the driver program, a fake desktop in tests and fake processes),
// a scripted time after it came; then every client gets a change event.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "native_core/virtual_display/driver_protocol.h"
#include "platform/fake/fake_monitors.h"
#include "platform/local_socket.h"

namespace native_core::virtual_display {

/// How the fake driver behaves; changeable while it runs.
struct DriverScript {
  bool answer_state = true;                  // false: a driver that never answers
  std::chrono::milliseconds answer_after{};  // how late the state reply comes
  std::chrono::milliseconds appear_after{};  // from a list until its new displays show
  std::size_t write_piece = 0;               // above 0: every message goes out in such pieces
  bool event_with_state = false;             // a change event first, in the same write
  bool close_at_once = false;                // closes a connection at its first message
};

/// Shows the monitors of a list; called on the server's thread.
using ShowMonitors = std::function<void(const std::vector<DriverMonitor>&)>;

class DriverServer {
 public:
  explicit DriverServer(ShowMonitors show, DriverScript script = {});
  virtual ~DriverServer();
  DriverServer(const DriverServer&) = delete;
  DriverServer& operator=(const DriverServer&) = delete;

  /// Serves at `path` (0600; a peer of another user is refused).
  platform::Result<void> listen(const std::string& path);
  /// The client end of a new connection that needs no file.
  platform::Result<platform::LocalSocket> connect_pair();

  void set_script(DriverScript script);
  /// The monitors the driver has from an earlier run; shown at once.
  void set_monitors(std::vector<DriverMonitor> monitors);
  std::vector<DriverMonitor> monitors() const;
  /// The client messages received so far, unframed, in order.
  std::vector<std::string> received() const;
  /// Closes every connection, as a driver that restarts does.
  void drop_connections();

 private:
  struct Connection {
    platform::LocalSocket socket;
    FrameSplitter frames;
    std::vector<std::pair<std::chrono::steady_clock::time_point, std::string>> outgoing;
  };
  struct Pending {
    std::chrono::steady_clock::time_point due;
    std::vector<DriverMonitor> monitors;
  };

  void serve(std::stop_token stop);
  void accept_locked();
  void read_locked(Connection& connection);
  void handle_locked(Connection& connection, const std::string& text);
  void queue_locked(Connection& connection, std::string framed,
                    std::chrono::milliseconds after = {});
  void flush_locked(Connection& connection);

  ShowMonitors show_;
  mutable std::mutex mutex_;
  DriverScript script_;
  std::vector<DriverMonitor> monitors_;
  std::vector<std::string> received_;
  std::optional<platform::LocalListener> listener_;
  std::vector<std::unique_ptr<Connection>> connections_;
  std::vector<Pending> pending_;
  std::jthread thread_;
};

/// A driver inside this process whose monitors become displays of `facility` (none: of the
/// process's monitor facility at each change, when it is a fake one), with our EDID and their
/// modes: the driver of a fake process and of the tests.
class FakeDriverServer final : public DriverServer {
 public:
  /// The first display id the driver's monitors get; far above the fake facility's own ids.
  static constexpr std::uint64_t kFirstDisplay = 0x2000;

  explicit FakeDriverServer(std::shared_ptr<platform::FakeMonitorFacility> facility = nullptr,
                            DriverScript script = {});
};

}  // namespace native_core::virtual_display
