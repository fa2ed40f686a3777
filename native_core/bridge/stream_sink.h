#pragma once
// The native end of a stream of the UI: every item becomes a Success message on the stream's
// port, an error an Error message, and the release of the last copy one CloseStream message.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "native_core/bridge/post.h"
#include "native_core/bridge/reply.h"
#include "native_core/wire/codec.h"

namespace native_core::bridge {

/// Shared by every copy of one sink; its end closes the stream.
class SinkCloser {
 public:
  explicit SinkCloser(std::int64_t port) : port_(port) {}
  SinkCloser(const SinkCloser&) = delete;
  SinkCloser& operator=(const SinkCloser&) = delete;
  ~SinkCloser();
  std::int64_t port() const { return port_; }

 private:
  std::int64_t port_;
};

/// A stream sink of `Item`s; copies share the stream. A default-made sink has no stream.
template <class Item>
class UiStreamSink {
 public:
  UiStreamSink() = default;
  explicit UiStreamSink(std::int64_t port) : closer_(std::make_shared<SinkCloser>(port)) {}

  /// Posts the item; false when the port refused it (the sink is unchanged either way).
  bool add(const Item& item) const {
    if (!closer_) return false;
    auto w = reply_writer(ReplyAction::Success);
    wire::encode(w, item);
    return post_message(closer_->port(), w.take());
  }

  /// Posts an error event carrying the text.
  bool add_error(std::string_view text) const {
    if (!closer_) return false;
    return post_message(closer_->port(), error_reply(text));
  }

  bool valid() const { return closer_ != nullptr; }
  std::int64_t port() const { return closer_ ? closer_->port() : 0; }

 private:
  std::shared_ptr<SinkCloser> closer_;
};

/// The port number of a sink argument: an optional sign, then decimal digits, as a signed
/// 64-bit number; else the reason.
bool parse_port(std::string_view text, std::int64_t& port, std::string& error);

}  // namespace native_core::bridge
