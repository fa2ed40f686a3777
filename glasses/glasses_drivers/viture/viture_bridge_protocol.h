#pragma once
// What crosses between the renderer and the VITURE helper process: length-prefixed frames (a
// u32 little-endian payload size, then the payload) of helper messages one way and glasses
// commands the other, over stream sockets read with time-outs.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include <tl/expected.hpp>

#include "glasses/glasses_drivers/glasses_event.h"
#include "glasses/glasses_drivers/model_catalogue.h"
#include "shared/ar_driver_utils/events.h"

namespace glasses_drivers::viture {

/// The largest payload a received frame may carry (exactly this much is accepted).
inline constexpr std::uint32_t kMaxBridgeFrame = 10'485'760;

namespace bridge_event {
struct InitSuccess {
  std::uint16_t product_id = 0;
  std::optional<VitureModel> model;
  std::optional<std::string> serial;
  bool operator==(const InitSuccess&) const = default;
};
struct InitError {
  std::string text;
  bool operator==(const InitError&) const = default;
};
struct Event {
  GlassesEvent event;
  bool operator==(const Event&) const = default;
};
struct Pong {
  bool operator==(const Pong&) const = default;
};
}  // namespace bridge_event

/// A message of the helper; the variant order is its index.
using BridgeEvent = std::variant<bridge_event::InitSuccess, bridge_event::InitError,
                                 bridge_event::Event, bridge_event::Pong>;

/// The message as debug lines show it: its variant, then its fields by name.
std::string debug_form(const BridgeEvent& message);
/// The model's own name, as the messages spell it.
std::string_view variant_name(VitureModel model);

wire::Decoded<BridgeEvent> decode_bridge_event(std::span<const std::uint8_t> payload);
void write_bridge_event(const BridgeEvent& message, std::vector<std::uint8_t>& out);

/// Why a stream read or write ended.
struct StreamError {
  enum class Kind { EndOfFile, InvalidData, TimedOut, Stopped, Io };
  Kind kind = Kind::Io;
  std::string text;
};

/// Decides how long a read may wait: false ends it with `Stopped`. Asked every 100 ms.
using KeepWaiting = std::function<bool()>;

/// Reads one frame and decodes the helper message in it; bytes after the message are ignored.
/// `deadline` (none = no limit besides `keep_waiting`) bounds the whole read.
tl::expected<BridgeEvent, StreamError> read_bridge_message(
    int fd, std::optional<std::chrono::steady_clock::time_point> deadline,
    const KeepWaiting& keep_waiting);
/// Reads one frame's payload; "Packet too large: N bytes" past the limit, unread.
tl::expected<std::vector<std::uint8_t>, StreamError> read_frame(
    int fd, std::optional<std::chrono::steady_clock::time_point> deadline,
    const KeepWaiting& keep_waiting);
/// Writes one frame holding `payload`, whole; never raises SIGPIPE.
tl::expected<void, StreamError> write_frame(int fd, std::span<const std::uint8_t> payload);
/// Writes one command's frame.
tl::expected<void, StreamError> write_bridge_command(int fd,
                                                     const ar_driver_utils::FusionCommand& command);

}  // namespace glasses_drivers::viture
