#include "app/services/native/native_reply.h"

#include <fmt/format.h>

namespace app::services::native::detail {

namespace {

std::string hex_bytes(std::string_view bytes) {
  std::string out;
  for (unsigned char b : bytes) out += fmt::format("{}{:02x}", out.empty() ? "" : " ", b);
  return out;
}

}  // namespace

NativeError decode_error(std::string text) {
  return {NativeErrorKind::Decode, "the reply does not decode: " + text};
}

NativeError failure_of(const native_core::client::Message& message, ErrorForm form) {
  using native_core::client::ReplyAction;
  auto action = message.action();
  if (!action) return {NativeErrorKind::Decode, action.error()};
  auto text = [&]() { return native_core::wire::from_bytes<std::string>(message.payload()); };
  switch (*action) {
    case ReplyAction::Error: {
      if (form == ErrorForm::None) {
        return {NativeErrorKind::Decode,
                "an error reply came for a call without an error decoder: " +
                    hex_bytes(message.bytes())};
      }
      auto decoded = text();
      if (!decoded) return decode_error(decoded.error());
      return {form == ErrorForm::Text ? NativeErrorKind::Text : NativeErrorKind::Call, *decoded};
    }
    case ReplyAction::Panic: {
      auto decoded = text();
      if (!decoded) return decode_error(decoded.error());
      return {NativeErrorKind::Panic, *decoded};
    }
    case ReplyAction::CloseStream:
      return {NativeErrorKind::Decode, "a call's reply ended a stream"};
    case ReplyAction::Success:
      break;
  }
  return {NativeErrorKind::Decode, "a success reply taken for a failure"};
}

}  // namespace app::services::native::detail
