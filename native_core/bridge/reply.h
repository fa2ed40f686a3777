#pragma once
// The reply messages of the bridge: one action byte, then the payload of that action.

#include <cstdint>
#include <string_view>

#include "native_core/wire/buffer.h"
#include "native_core/wire/writer.h"

namespace native_core::bridge {

/// The first byte of every reply.
enum class ReplyAction : std::uint8_t { Success = 0, Error = 1, CloseStream = 2, Panic = 3 };

/// A writer that already holds the action byte.
wire::WireWriter reply_writer(ReplyAction action);

/// Success with no payload: the single byte 0.
wire::OwnedBuffer success_unit();
/// Error holding its text.
wire::OwnedBuffer error_reply(std::string_view text);
/// Panic holding its text; empty when even that cannot be built (memory exhausted).
wire::OwnedBuffer panic_reply(std::string_view text) noexcept;
/// The single byte 2.
wire::OwnedBuffer close_stream_reply();

/// The text of a panic that carries none.
inline constexpr std::string_view kPanicWithoutMessage = "native call panicked without a message";

}  // namespace native_core::bridge
