// The C exports of libnative_core.so. No exception crosses them: the frame turns failures of
// calls into replies, and what remains is caught and logged here.

#include "native_core/bridge/abi.h"

#include <atomic>

#include "native_core/api/services/opaque_types.h"
#include "native_core/bridge/dispatch.h"
#include "native_core/bridge/post.h"
#include "native_core/bridge_generated/api_table.h"
#include "native_core/bridge_generated/handle_exports.h"
#include "native_core/log.h"
#include "native_core/wire/buffer.h"
#include "shared/common_kox/logging/logging.h"

namespace {

namespace bridge = native_core::bridge;
namespace generated = native_core::bridge_generated;
namespace services = native_core::api::services;

std::atomic<const BridgeUiApi*> ui_api{nullptr};

template <class F>
void guarded(const char* what, F&& body) noexcept {
  try {
    body();
  } catch (const std::exception& e) {
    native_core::exports_log()->error("{} failed: {}", what, e.what());
  } catch (...) {
    native_core::exports_log()->error("{} failed", what);
  }
}

}  // namespace

extern "C" {

int32_t bridge_content_hash(void) { return ORVELXR_BRIDGE_CONTENT_HASH; }

void bridge_register_post_function(BridgePostFunction function) {
  bridge::register_post_function(function);
}

intptr_t bridge_init_ui_api(const BridgeUiApi* api) {
  if (api == nullptr || api->major != ORVELXR_BRIDGE_UI_API_MAJOR) return -1;
  ui_api.store(api);
  return 0;
}

BridgeShutdownFunction bridge_create_shutdown_callback(void) {
  return bridge::create_shutdown_callback();
}

uint8_t* bridge_buffer_new(int32_t length) { return native_core::wire::buffer_new(length); }

uint8_t* bridge_buffer_resize(uint8_t* buffer, uint32_t capacity, int32_t new_capacity) {
  return native_core::wire::buffer_resize(buffer, capacity, new_capacity);
}

void bridge_buffer_free(uint8_t* buffer, int32_t capacity) {
  native_core::wire::buffer_free(buffer, capacity);
}

void bridge_dispatch_async(int32_t function_id, int64_t port, uint8_t* buffer, int32_t capacity,
                           int32_t length) {
  guarded("bridge_dispatch_async", [&] {
    bridge::dispatch_async(generated::api_table(), function_id, port, buffer, capacity, length);
  });
}

SyncReply bridge_dispatch_sync(int32_t function_id, uint8_t* buffer, int32_t capacity,
                               int32_t length) {
  SyncReply reply{nullptr, 0};
  guarded("bridge_dispatch_sync", [&] {
    reply = bridge::dispatch_sync(generated::api_table(), function_id, buffer, capacity, length);
  });
  return reply;
}

void bridge_free_sync_result(SyncReply reply) { bridge::free_sync_reply(reply); }

void bridge_free_reply_buffer(void* callback_context, void* peer) {
  bridge::free_reply_buffer(callback_context, peer);
}

void bridge_deliver_callback_output(int32_t call_id, uint8_t* buffer, int32_t capacity,
                                    int32_t /*length*/) {
  // No bridged function calls back into the UI, so nothing can be waiting for this output.
  native_core::wire::buffer_free(buffer, capacity);
  guarded("bridge_deliver_callback_output", [&] {
    native_core::exports_log()->warn("No native call waits for the callback output {}", call_id);
  });
}

#define ORVELXR_HANDLE_EXPORT_BODIES(Type, Native)                                        \
  void handle_retain_##Type(uintptr_t handle) {                                           \
    guarded("handle_retain_" #Type, [&] { generated::retain_handle<Native>(handle); });   \
  }                                                                                       \
  void handle_release_##Type(uintptr_t handle) {                                          \
    guarded("handle_release_" #Type, [&] { generated::release_handle<Native>(handle); }); \
  }

ORVELXR_HANDLE_EXPORT_BODIES(ArDisplaySetupState, common_kox::data::ArDisplaySetupState)
ORVELXR_HANDLE_EXPORT_BODIES(RiRididDisplaySetupManager, services::RiRididDisplaySetupManager)
ORVELXR_HANDLE_EXPORT_BODIES(GlassesService, services::GlassesService)
ORVELXR_HANDLE_EXPORT_BODIES(ScapService, services::ScapService)
ORVELXR_HANDLE_EXPORT_BODIES(SocketService, services::SocketService)
ORVELXR_HANDLE_EXPORT_BODIES(VigemService, services::VigemService)
ORVELXR_HANDLE_EXPORT_BODIES(VirtualDisplay, services::VirtualDisplay)

}  // extern "C"
