#include "native_core/bridge/post.h"

#include <atomic>

#include "native_core/bridge/log.h"
#include "shared/common_kox/logging/logging.h"

namespace native_core::bridge {
namespace {

std::atomic<BridgePostFunction> post_function{nullptr};
std::atomic<int> ui_instances{0};
// Set when the last UI instance has shut down: late replies are dropped without a word.
std::atomic<bool> discarding{false};

void on_ui_shutdown() {
  int count = ui_instances.load();
  // Never below zero, however often a UI calls it.
  while (count > 0 && !ui_instances.compare_exchange_weak(count, count - 1)) {
  }
  if (count == 1) discarding.store(true);
}

void warn_dropped(std::int64_t port, const char* why) {
  post_log()->warn("Could not post message to port {}: {}", port, why);
}

}  // namespace

void register_post_function(BridgePostFunction function) {
  post_function.store(function);
  discarding.store(false);
}

BridgeShutdownFunction create_shutdown_callback() {
  ui_instances.fetch_add(1);
  discarding.store(false);
  return &on_ui_shutdown;
}

bool post_message(std::int64_t port, wire::OwnedBuffer message) {
  if (discarding.load()) return true;  // `message` is freed here, as the UI is gone
  const BridgePostFunction post = post_function.load();
  if (post == nullptr) {
    warn_dropped(port, "no post function is registered");
    return false;
  }
  const BridgePostedMessage posted{message.data(), message.length(),
                                   message.empty() ? nullptr : message.data(),
                                   message.empty() ? nullptr : &free_reply_buffer};
  if (!post(port, &posted)) {
    warn_dropped(port, "the port refused it");
    return false;
  }
  message.release();  // the UI owns the bytes now
  return true;
}

void free_reply_buffer(void* /*callback_context*/, void* peer) {
  wire::buffer_free(static_cast<std::uint8_t*>(peer), 0);
}

}  // namespace native_core::bridge
