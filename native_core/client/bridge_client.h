#pragma once
// The UI side of the bridge, small and generic: loads libnative_core, writes a call's arguments
// straight into a native buffer, dispatches it by function id and receives its one reply (or a
// stream's messages) on a numbered port, then decodes with the same wire rules.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "native_core/bridge/abi.h"
#include "native_core/wire/wire.h"

namespace native_core::client {

/// The first byte of a reply.
enum class ReplyAction : std::uint8_t { Success = 0, Error = 1, CloseStream = 2, Panic = 3 };

/// One reply or stream message; its bytes go back to native_core when it is dropped.
class Message {
 public:
  Message(const std::uint8_t* data, std::int32_t length, std::function<void()> release);
  Message(Message&& other) noexcept;
  Message& operator=(Message&&) = delete;
  Message(const Message&) = delete;
  ~Message();

  std::string_view bytes() const {
    return {reinterpret_cast<const char*>(data_), static_cast<std::size_t>(length_)};
  }
  /// The action; an error naming the byte when it is none of the four.
  tl::expected<ReplyAction, std::string> action() const;
  std::string_view payload() const { return bytes().empty() ? bytes() : bytes().substr(1); }

  /// The result of a Success reply; for an Error or Panic reply, or a payload that does not
  /// decode, the error text.
  template <class T>
  tl::expected<T, std::string> value() const {
    auto kind = action();
    if (!kind) return tl::unexpected(kind.error());
    if (*kind != ReplyAction::Success) return tl::unexpected(describe());
    return wire::from_bytes<T>(payload());
  }
  /// True for a Success reply without payload.
  bool is_unit_success() const { return bytes().size() == 1 && bytes()[0] == 0; }
  /// The text of an Error or Panic reply.
  std::string text() const;
  /// "Error: ...", "Panic: ...", "CloseStream" or the action's byte.
  std::string describe() const;

 private:
  const std::uint8_t* data_;
  std::int32_t length_;
  std::function<void()> release_;
};

/// A numbered port that native_core posts to; closed (and refusing posts) once dropped.
/// Without a handler, messages wait for `receive`; with one, each message is handed to it on
/// the thread that posted it, in the order that thread posted them.
class ReceivePort {
 public:
  using Handler = std::function<void(Message)>;

  ReceivePort();
  /// A port whose messages go to `handler` (which must be safe to run on native threads).
  explicit ReceivePort(Handler handler);
  ~ReceivePort();
  ReceivePort(const ReceivePort&) = delete;
  ReceivePort& operator=(const ReceivePort&) = delete;

  std::int64_t number() const { return number_; }
  /// The next message, waiting at most `timeout`; always none on a port with a handler.
  std::optional<Message> receive(std::chrono::milliseconds timeout = std::chrono::seconds(10));

  struct State;

 private:
  std::int64_t number_;
  std::shared_ptr<State> state_;
};

/// The post function the client registers with native_core.
bool post_to_port(std::int64_t port, const BridgePostedMessage* message);

/// The exports of a loaded libnative_core.
struct BridgeExports {
  decltype(&bridge_content_hash) content_hash = nullptr;
  decltype(&bridge_register_post_function) register_post_function = nullptr;
  decltype(&bridge_init_ui_api) init_ui_api = nullptr;
  decltype(&bridge_create_shutdown_callback) create_shutdown_callback = nullptr;
  decltype(&bridge_buffer_new) buffer_new = nullptr;
  decltype(&bridge_buffer_resize) buffer_resize = nullptr;
  decltype(&bridge_buffer_free) buffer_free = nullptr;
  decltype(&bridge_dispatch_async) dispatch_async = nullptr;
  decltype(&bridge_dispatch_sync) dispatch_sync = nullptr;
  decltype(&bridge_free_sync_result) free_sync_result = nullptr;
  decltype(&bridge_free_reply_buffer) free_reply_buffer = nullptr;
  decltype(&bridge_deliver_callback_output) deliver_callback_output = nullptr;
  /// By opaque type name ("VirtualDisplay").
  std::map<std::string, void (*)(std::uintptr_t), std::less<>> retain;
  std::map<std::string, void (*)(std::uintptr_t), std::less<>> release;
};

/// A call's arguments, written into a buffer that native_core allocated.
class CallArgs {
 public:
  explicit CallArgs(const BridgeExports& exports);
  template <class T>
  CallArgs& add(const T& value) {
    wire::encode(writer_, value);
    return *this;
  }
  /// A stream sink: the decimal text of the port that receives the stream.
  CallArgs& add_sink(const ReceivePort& port) { return add(std::to_string(port.number())); }
  /// Raw bytes, for calls that must not fit.
  CallArgs& add_raw(std::string_view bytes) {
    writer_.append(bytes.data(), bytes.size());
    return *this;
  }
  /// The buffer, handed over with the call.
  wire::OwnedBuffer take() { return writer_.take(); }

 private:
  wire::WireWriter writer_;
};

/// The bridge as the UI application uses it.
class BridgeClient {
 public:
  /// Loads the library, checks its content hash against the one this client was built with
  /// (`expected_hash`), registers the post function and hands over the UI table; an error names
  /// what failed.
  static tl::expected<std::unique_ptr<BridgeClient>, std::string> open(
      const std::string& path, std::int32_t expected_hash = ORVELXR_BRIDGE_CONTENT_HASH);
  ~BridgeClient();

  const BridgeExports& exports() const { return exports_; }
  CallArgs args() const { return CallArgs(exports_); }

  /// Dispatches an asynchronous call whose reply goes to `port`.
  void dispatch(std::int32_t id, CallArgs args, const ReceivePort& port) const;
  /// Dispatches and waits for the one reply; an error when none comes in time.
  tl::expected<Message, std::string> call(
      std::int32_t id, CallArgs args,
      std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
  /// A synchronous call; its reply returns to native_core when the message is dropped.
  Message call_sync(std::int32_t id, CallArgs args) const;

  /// One more count on a handle, taken before the handle is passed to a call.
  void retain(std::string_view type, std::uint64_t handle) const;
  void release(std::string_view type, std::uint64_t handle) const;

  /// Tells native_core that this UI instance has ended; later messages are dropped.
  void shut_down();

 private:
  BridgeClient() = default;
  void* library_ = nullptr;
  BridgeExports exports_;
  BridgeShutdownFunction shutdown_ = nullptr;
  BridgeUiApi ui_api_{};
};

}  // namespace native_core::client
