#pragma once
// Turning native_core's reply messages into results: the action byte, the result or error
// payload, owned handles bound to their release, and the messages of a stream.

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "app/services/native/native_core_api.h"
#include "native_core/client/bridge_client.h"

namespace app::services::native {

/// How a function's native result fails.
enum class ErrorForm {
  /// It has no error result: an error reply is itself a fault of the reply.
  None,
  /// An error text (`NativeCallError`).
  Call,
  /// A plain text (the app-mover functions).
  Text,
};

/// Releases the app's share of a native object of `type`.
using Releaser = std::function<void(std::string_view type, std::uint64_t address)>;

namespace detail {

NativeError decode_error(std::string text);
/// The error of a reply that is no success; `form` says what an error reply holds.
NativeError failure_of(const native_core::client::Message& message, ErrorForm form);

template <class T>
struct IsHandle : std::false_type {};
template <class Tag>
struct IsHandle<NativeHandle<Tag>> : std::true_type {};

template <class Tag>
NativeHandle<Tag> bind_handle(const native_core::wire::WireHandle& wire, const Releaser& release) {
  return NativeHandle<Tag>(std::make_shared<NativeObject>(
      wire.id, wire.size_hint,
      [release](std::uint64_t address) { release(NativeHandle<Tag>::kType, address); }));
}

}  // namespace detail

/// The result encoded in a success payload.
template <class T>
NativeResult<T> decode_payload(std::string_view payload, const Releaser& release) {
  namespace wire = native_core::wire;
  if constexpr (std::is_void_v<T>) {
    if (!payload.empty()) return tl::unexpected(detail::decode_error("a unit result with bytes"));
    return {};
  } else if constexpr (detail::IsHandle<T>::value) {
    auto handle = wire::from_bytes<wire::WireHandle>(payload);
    if (!handle) return tl::unexpected(detail::decode_error(handle.error()));
    return detail::bind_handle<typename T::tag_type>(*handle, release);
  } else if constexpr (std::is_same_v<T, DisplaySetups>) {
    auto setups = wire::from_bytes<std::map<std::string, std::vector<wire::WireHandle>>>(payload);
    if (!setups) return tl::unexpected(detail::decode_error(setups.error()));
    DisplaySetups out;
    for (const auto& [name, handles] : *setups) {
      auto& list = out[name];
      for (const auto& h : handles) {
        list.push_back(detail::bind_handle<ArDisplaySetupStateTag>(h, release));
      }
    }
    return out;
  } else {
    auto value = wire::from_bytes<T>(payload);
    if (!value) return tl::unexpected(detail::decode_error(value.error()));
    return std::move(*value);
  }
}

/// The result of a call's one reply.
template <class T>
NativeResult<T> decode_reply(const native_core::client::Message& message, ErrorForm form,
                             const Releaser& release) {
  auto action = message.action();
  if (action && *action == native_core::client::ReplyAction::Success) {
    return decode_payload<T>(message.payload(), release);
  }
  return tl::unexpected(detail::failure_of(message, form));
}

/// Hands one stream message to `stream`: an item, its error (which ends it) or its end. An item
/// that does not decode is logged and skipped; the stream goes on.
template <class T>
void feed_stream(const NativeStream<T>& stream, const native_core::client::Message& message,
                 void (*log_skipped)(const NativeError&)) {
  auto action = message.action();
  if (action && *action == native_core::client::ReplyAction::Success) {
    auto item = decode_payload<T>(message.payload(), {});
    if (item) {
      stream.push(std::move(*item));
    } else if (log_skipped != nullptr) {
      log_skipped(item.error());
    }
    return;
  }
  if (action && *action == native_core::client::ReplyAction::CloseStream) {
    stream.end();
    return;
  }
  stream.fail(detail::failure_of(message, ErrorForm::Call));
}

}  // namespace app::services::native
