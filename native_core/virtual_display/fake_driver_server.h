#pragma once
// A virtual display driver inside this process, speaking the driver's bytes on a Unix socket:
// the driver of a fake process and of the tests. Its monitors become displays of a fake monitor
// facility, with our EDID and their modes, a scripted time after the list that asked for them.

#include <chrono>
#include <cstddef>
#include <map>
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
struct FakeDriverScript {
  bool answer_state = true;                  // false: a driver that never answers
  std::chrono::milliseconds answer_after{};  // how late the state reply comes
  std::chrono::milliseconds appear_after{};  // from a list until its new displays show
  std::size_t write_piece = 0;               // above 0: every message goes out in such pieces
  bool event_with_state = false;             // a change event first, in the same write
  bool close_at_once = false;                // closes a connection at its first message
};

class FakeDriverServer {
 public:
  /// The first display id the driver's monitors get; far above the fake facility's own ids.
  static constexpr std::uint64_t kFirstDisplay = 0x2000;

  explicit FakeDriverServer(std::shared_ptr<platform::FakeMonitorFacility> facility,
                            FakeDriverScript script = {});
  ~FakeDriverServer();
  FakeDriverServer(const FakeDriverServer&) = delete;
  FakeDriverServer& operator=(const FakeDriverServer&) = delete;

  /// Serves at `path` (0600; a peer of another user is refused).
  platform::Result<void> listen(const std::string& path);
  /// The client end of a new connection that needs no file.
  platform::Result<platform::LocalSocket> connect_pair();

  void set_script(FakeDriverScript script);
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
  void show_locked(const std::vector<DriverMonitor>& monitors);

  std::shared_ptr<platform::FakeMonitorFacility> facility_;
  mutable std::mutex mutex_;
  FakeDriverScript script_;
  std::vector<DriverMonitor> monitors_;
  std::vector<std::string> received_;
  std::optional<platform::LocalListener> listener_;
  std::vector<std::unique_ptr<Connection>> connections_;
  std::vector<Pending> pending_;
  std::map<std::uint32_t, std::uint64_t> displays_;  // driver monitor id to display id
  std::uint64_t next_display_ = kFirstDisplay;
  std::jthread thread_;
};

}  // namespace native_core::virtual_display
