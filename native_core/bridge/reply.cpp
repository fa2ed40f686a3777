#include "native_core/bridge/reply.h"

namespace native_core::bridge {

wire::WireWriter reply_writer(ReplyAction action) {
  wire::WireWriter w;
  w.write_fixed(static_cast<std::uint8_t>(action));
  return w;
}

wire::OwnedBuffer success_unit() { return reply_writer(ReplyAction::Success).take(); }

wire::OwnedBuffer error_reply(std::string_view text) {
  auto w = reply_writer(ReplyAction::Error);
  w.write_string(text);
  return w.take();
}

wire::OwnedBuffer panic_reply(std::string_view text) noexcept {
  try {
    auto w = reply_writer(ReplyAction::Panic);
    w.write_string(text);
    return w.take();
  } catch (...) {
    return {};
  }
}

wire::OwnedBuffer close_stream_reply() { return reply_writer(ReplyAction::CloseStream).take(); }

}  // namespace native_core::bridge
