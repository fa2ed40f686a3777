#pragma once
// The C interface of native_core as the UI application sees it: the types its exports take and
// return, and the names under which the UI finds them. Both sides are built from this header.

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/// The version tag of the bridged API; a client built with another value refuses the library.
#define ORVELXR_BRIDGE_CONTENT_HASH ((int32_t)0xECB66746)

/// The major version of the UI runtime's entry-point table that native_core accepts.
#define ORVELXR_BRIDGE_UI_API_MAJOR 1

/// The reply of a synchronous call: bytes that the UI frees with `bridge_free_sync_result`.
typedef struct SyncReply {
  uint8_t* data;
  int32_t length;
} SyncReply;

/// Called by the UI once it drops a posted message: frees the bytes behind `peer`.
typedef void (*BridgeFinalizer)(void* callback_context, void* peer);

/// One posted reply or stream message. When the post function accepts it, the bytes belong to
/// the UI until it calls `finalizer(context, peer)`; when it refuses, native_core frees them.
typedef struct BridgePostedMessage {
  const uint8_t* data;
  int32_t length;
  void* peer;
  BridgeFinalizer finalizer;
} BridgePostedMessage;

/// The UI's post function: delivers `message` to the receive port `port`; true when accepted.
/// Called from any thread.
typedef bool (*BridgePostFunction)(int64_t port, const BridgePostedMessage* message);

/// One named entry of the UI runtime's table; the list ends with a null name.
typedef struct BridgeUiApiEntry {
  const char* name;
  void (*function)(void);
} BridgeUiApiEntry;

/// The UI runtime's table of entry points, handed over by `bridge_init_ui_api`.
typedef struct BridgeUiApi {
  int32_t major;
  int32_t minor;
  const BridgeUiApiEntry* functions;
} BridgeUiApi;

/// The function the UI calls when one of its runtime instances shuts down.
typedef void (*BridgeShutdownFunction)(void);

// ---- the exports ----

#if defined(ORVELXR_BUILDING_NATIVE_CORE)
#define ORVELXR_BRIDGE_EXPORT __attribute__((visibility("default")))
#else
#define ORVELXR_BRIDGE_EXPORT
#endif

ORVELXR_BRIDGE_EXPORT int32_t bridge_content_hash(void);
ORVELXR_BRIDGE_EXPORT void bridge_register_post_function(BridgePostFunction function);
/// 0 when the table is accepted, -1 when its major version is not the one native_core knows.
ORVELXR_BRIDGE_EXPORT intptr_t bridge_init_ui_api(const BridgeUiApi* api);
ORVELXR_BRIDGE_EXPORT BridgeShutdownFunction bridge_create_shutdown_callback(void);
ORVELXR_BRIDGE_EXPORT uint8_t* bridge_buffer_new(int32_t length);
ORVELXR_BRIDGE_EXPORT uint8_t* bridge_buffer_resize(uint8_t* buffer, uint32_t capacity,
                                                    int32_t new_capacity);
ORVELXR_BRIDGE_EXPORT void bridge_buffer_free(uint8_t* buffer, int32_t capacity);
ORVELXR_BRIDGE_EXPORT void bridge_dispatch_async(int32_t function_id, int64_t port, uint8_t* buffer,
                                                 int32_t capacity, int32_t length);
ORVELXR_BRIDGE_EXPORT SyncReply bridge_dispatch_sync(int32_t function_id, uint8_t* buffer,
                                                     int32_t capacity, int32_t length);
ORVELXR_BRIDGE_EXPORT void bridge_free_sync_result(SyncReply reply);
ORVELXR_BRIDGE_EXPORT void bridge_free_reply_buffer(void* callback_context, void* peer);
ORVELXR_BRIDGE_EXPORT void bridge_deliver_callback_output(int32_t call_id, uint8_t* buffer,
                                                          int32_t capacity, int32_t length);

#define ORVELXR_BRIDGE_HANDLE_EXPORTS(Type)                          \
  ORVELXR_BRIDGE_EXPORT void handle_retain_##Type(uintptr_t handle); \
  ORVELXR_BRIDGE_EXPORT void handle_release_##Type(uintptr_t handle);

ORVELXR_BRIDGE_HANDLE_EXPORTS(ArDisplaySetupState)
ORVELXR_BRIDGE_HANDLE_EXPORTS(RiRididDisplaySetupManager)
ORVELXR_BRIDGE_HANDLE_EXPORTS(GlassesService)
ORVELXR_BRIDGE_HANDLE_EXPORTS(ScapService)
ORVELXR_BRIDGE_HANDLE_EXPORTS(SocketService)
ORVELXR_BRIDGE_HANDLE_EXPORTS(VigemService)
ORVELXR_BRIDGE_HANDLE_EXPORTS(VirtualDisplay)

#ifdef __cplusplus
}
#endif
