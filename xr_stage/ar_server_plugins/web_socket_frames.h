#pragma once
// The WebSocket frames of the pose server's connections after the handshake: the frames it
// writes (unmasked, unfragmented), and a reader of what a client sends. The server answers Ping
// and Close and discards every data message, so the reader keeps the payload of control frames
// only (125 bytes at most) and merely counts the bytes of data frames.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace xr_stage::ar_server_plugins {

/// Frame opcodes.
enum class Opcode : std::uint8_t {
  Continuation = 0x0,
  Text = 0x1,
  Binary = 0x2,
  Close = 0x8,
  Ping = 0x9,
  Pong = 0xA,
};

/// Close status codes the server sends.
inline constexpr std::uint16_t kCloseProtocolError = 1002;
inline constexpr std::uint16_t kCloseTooBig = 1009;

/// One whole frame as a server writes it: final, unmasked.
std::string server_frame(Opcode opcode, std::string_view payload);
/// The payload of a Close frame with `code` and no reason.
std::string close_payload(std::uint16_t code);

/// What reading a client's bytes came to.
struct ClientFrame {
  enum class Kind {
    Ping,   // answer with a Pong carrying `payload`
    Close,  // the client closes; `payload` holds its status code (and reason) as sent
    Error,  // the client broke the protocol or a size bound; close with `code`
  };
  Kind kind;
  std::string payload;
  std::uint16_t code = 0;
};

/// Reads the frames one client sends. Data messages (text or binary, fragmented or not) are
/// skipped up to `max_message` bytes each; a longer one is an error. After a Close or an error
/// nothing more is read.
class ClientFrameReader {
 public:
  explicit ClientFrameReader(std::uint64_t max_message) : max_message_(max_message) {}

  /// The control frames and errors that `bytes` complete, in order.
  std::vector<ClientFrame> feed(std::span<const std::uint8_t> bytes);
  bool ended() const { return ended_; }

 private:
  // False (with the error added to `out`) when the header breaks a rule.
  bool start_frame(std::vector<ClientFrame>& out);
  void fail(std::vector<ClientFrame>& out, std::uint16_t code);

  std::uint64_t max_message_;
  std::vector<std::uint8_t> header_;  // the header read so far
  bool in_payload_ = false;
  Opcode opcode_ = Opcode::Continuation;
  std::uint64_t left_ = 0;      // payload bytes of this frame still to come
  std::uint64_t position_ = 0;  // payload bytes of this frame read, for the mask
  std::uint8_t mask_[4] = {};
  std::string control_;             // payload of a control frame
  bool in_message_ = false;         // a fragmented data message has begun
  std::uint64_t message_size_ = 0;  // bytes of the data message so far
  bool ended_ = false;
};

}  // namespace xr_stage::ar_server_plugins
