#pragma once
// Handing finished messages to the UI: through the post function it registered, to one of its
// numbered receive ports, without copying the bytes.

#include <cstdint>
#include <utility>

#include "native_core/bridge/abi.h"
#include "native_core/wire/buffer.h"

namespace native_core::bridge {

/// Stores the UI's post function; a later call replaces it (and ends a shut-down state).
void register_post_function(BridgePostFunction function);

/// Counts one running UI instance; returns the function the UI calls when it shuts down. Once
/// every instance has shut down, messages are dropped silently (their bytes freed).
BridgeShutdownFunction create_shutdown_callback();

/// Posts one message to `port`; true when the UI accepted it. A refused message, or one that
/// no post function can take, is freed and a warning logged.
bool post_message(std::int64_t port, wire::OwnedBuffer message);

/// Posts the finished reply of a call (its action byte and payload) to the call's port.
inline bool post_result_to_ui(wire::OwnedBuffer reply, std::int64_t port) {
  return post_message(port, std::move(reply));
}

/// The finaliser of every posted message.
void free_reply_buffer(void* callback_context, void* peer);

}  // namespace native_core::bridge
