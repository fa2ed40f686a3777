#pragma once
// The client end of the virtual display driver's socket. The link keeps the list of monitors
// that should exist and sends the whole list on every change. It has no reader thread: what the
// driver sends is read whenever the link waits, and whenever `pump` is called, so a closed
// socket is noticed before the next command.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "native_core/virtual_display/driver_protocol.h"
#include "platform/error.h"
#include "platform/local_socket.h"

namespace native_core::virtual_display {

/// The socket's file name in the runtime folder.
inline constexpr std::string_view kDriverSocketName = "virtualdisplaydriver";

struct DriverLinkTiming {
  std::chrono::milliseconds state_reply{5000};
  std::chrono::milliseconds write{5000};  // a driver that takes nothing for this long is gone
};

class DriverLink {
 public:
  using Timing = DriverLinkTiming;

  /// Opens the driver's socket at `path`, checks that the driver runs as this user, asks for its
  /// state and takes its monitors as the list. The error's text describes why not.
  static platform::Result<DriverLink> connect(const std::string& path, Timing timing = {});
  /// The same over a socket that is already connected (and whose peer is already checked).
  static platform::Result<DriverLink> over(platform::LocalSocket socket, Timing timing = {});

  /// Appends `monitor` unless it would repeat an id, a mode or a rate; nothing is sent.
  platform::Result<void> add(DriverMonitor monitor);
  /// Drops the monitors with these ids; others are ignored. Nothing is sent.
  void remove(const std::vector<std::uint32_t>& ids);
  void remove_all();
  /// Sends the whole list.
  platform::Result<void> notify();
  const std::vector<DriverMonitor>& monitors() const { return monitors_; }

  /// Reads what the driver sent, waiting at most `wait` for the first bytes.
  void pump(std::chrono::milliseconds wait = std::chrono::milliseconds(0));
  /// True once the socket closed or failed: the link can no longer reach the driver.
  bool broken() const { return broken_.has_value(); }

 private:
  DriverLink(platform::LocalSocket socket, Timing timing);
  platform::Result<void> send(const std::string& framed);
  // Reads once within `wait`: whether bytes came; the error is why the socket is unusable.
  platform::Result<bool> read_some(std::chrono::milliseconds wait);
  std::optional<DriverMessage> next_message();

  platform::LocalSocket socket_;
  Timing timing_;
  FrameSplitter frames_;
  std::vector<DriverMonitor> monitors_;
  std::optional<std::string> broken_;
};

}  // namespace native_core::virtual_display
