#pragma once
// The virtual display driver's wire protocol: compact JSON messages, each ended by the byte 0x04,
// in both directions. The client always sends the complete list of monitors that should exist.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <tl/expected.hpp>

namespace native_core::virtual_display {

inline constexpr char kMessageEnd = '\x04';

struct DriverMode {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint32_t> refresh_rates;  // hertz, in the order offered
  bool operator==(const DriverMode&) const = default;
};

struct DriverMonitor {
  std::uint32_t id = 0;  // chosen by the client; the driver writes it into the EDID serial
  std::optional<std::string> name;
  bool enabled = true;
  std::vector<DriverMode> modes;
  bool operator==(const DriverMonitor&) const = default;
};

/// What a driver may hold: a list beyond these bounds is cut to them.
struct DriverBounds {
  static constexpr std::size_t kMonitors = 64;
  static constexpr std::size_t kModes = 256;
  static constexpr std::size_t kRates = 32;
  /// A message longer than this without its end byte ends the link.
  static constexpr std::size_t kMessageBytes = 1 << 20;
};

// Messages from the client, each already framed.
std::string encode_state_request();
std::string encode_notify(const std::vector<DriverMonitor>& monitors);
// Messages from the driver, each already framed.
std::string encode_state(const std::vector<DriverMonitor>& monitors);
std::string encode_changed(const std::vector<DriverMonitor>& monitors);

/// A message from the client as the driver reads it.
struct StateRequest {};
struct NotifyMessage {
  std::vector<DriverMonitor> monitors;
};
using ClientMessage = std::variant<StateRequest, NotifyMessage>;
/// None for a message that is no known client message.
std::optional<ClientMessage> decode_client_message(std::string_view text);

/// A message from the driver as the client reads it.
struct StateReply {
  std::vector<DriverMonitor> monitors;
};
struct ChangedEvent {
  std::vector<DriverMonitor> monitors;
};
using DriverMessage = std::variant<StateReply, ChangedEvent>;
/// None for a message that is neither a reply nor an event. Monitor lists are cut to
/// `DriverBounds`, and a monitor whose id came earlier in the list is dropped.
std::optional<DriverMessage> decode_driver_message(std::string_view text);

/// Why `monitor` may not join `list`: a repeated id, a repeated size among its modes, or a
/// repeated rate within one mode; none when it may.
std::optional<std::string> check_new_monitor(const std::vector<DriverMonitor>& list,
                                             const DriverMonitor& monitor);

/// Cuts a byte stream at every 0x04 and keeps the unfinished tail for the next read.
class FrameSplitter {
 public:
  /// Adds what was read; false once the unfinished tail grew beyond `DriverBounds` (the stream
  /// is then unusable).
  bool append(std::string_view bytes);
  /// The next complete message, without its end byte.
  std::optional<std::string> next();

 private:
  std::string buffer_;
  std::size_t start_ = 0;
};

}  // namespace native_core::virtual_display
