// The loader's way in (negotiation and xrGetInstanceProcAddr) and the control object.

#include <cstring>

#include "xr/test_runtime/runtime_state.h"

namespace xr::test_runtime {

// The loader-runtime negotiation structures, as the loader interface documents them (the SDK of
// this machine ships no header for them).
enum XrLoaderInterfaceStructs {
  XR_LOADER_INTERFACE_STRUCT_UNINTIALIZED = 0,
  XR_LOADER_INTERFACE_STRUCT_LOADER_INFO = 1,
  XR_LOADER_INTERFACE_STRUCT_API_LAYER_REQUEST = 2,
  XR_LOADER_INTERFACE_STRUCT_RUNTIME_REQUEST = 3,
};

struct XrNegotiateLoaderInfo {
  XrLoaderInterfaceStructs structType;
  std::uint32_t structVersion;
  std::size_t structSize;
  std::uint32_t minInterfaceVersion;
  std::uint32_t maxInterfaceVersion;
  XrVersion minApiVersion;
  XrVersion maxApiVersion;
};

struct XrNegotiateRuntimeRequest {
  XrLoaderInterfaceStructs structType;
  std::uint32_t structVersion;
  std::size_t structSize;
  std::uint32_t runtimeInterfaceVersion;
  XrVersion runtimeApiVersion;
  PFN_xrGetInstanceProcAddr getInstanceProcAddr;
};

namespace {

constexpr std::uint32_t kInterfaceVersion = 1;
constexpr std::uint32_t kStructVersion = 1;

XRAPI_ATTR XrResult XRAPI_CALL get_instance_proc_addr(XrInstance instance, const char* name,
                                                      PFN_xrVoidFunction* function) {
  if (!name || !function) return XR_ERROR_VALIDATION_FAILURE;
  *function = nullptr;
  const std::string n(name);
  if (n == "xrGetInstanceProcAddr") {
    *function = reinterpret_cast<PFN_xrVoidFunction>(&get_instance_proc_addr);
    return XR_SUCCESS;
  }
  PFN_xrVoidFunction found = instance_function(n);
  const bool pre_instance = n == "xrEnumerateInstanceExtensionProperties" ||
                            n == "xrEnumerateApiLayerProperties" || n == "xrCreateInstance";
  if (instance == XR_NULL_HANDLE && !pre_instance) return XR_ERROR_HANDLE_INVALID;
  if (!found) found = session_function(n);
  if (!found) found = vulkan_function(n);
  if (!found) found = action_function(n);
  if (!found) return XR_ERROR_FUNCTION_UNSUPPORTED;
  if (n.ends_with("HandTrackerEXT") || n == "xrLocateHandJointsEXT") {
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (!s.enabled(XR_EXT_HAND_TRACKING_EXTENSION_NAME)) return XR_ERROR_FUNCTION_UNSUPPORTED;
  }
  *function = found;
  return XR_SUCCESS;
}

class RuntimeControl final : public Control {
 public:
  bool configure(const std::string& json, std::string* error) override {
    State& s = state();
    std::lock_guard lock(s.mutex);
    Config c;
    if (!parse_config(json, c, error)) return false;
    s.config = std::move(c);
    if (s.config.poses) s.views = *s.config.poses;
    s.calls.clear();
    s.events.clear();
    s.injected.clear();
    s.last_frame.reset();
    s.frames_ended = 0;
    s.hands = s.config.hands;
    s.action_values.clear();
    s.suggestions.clear();
    s.overlay_structures = 0;
    return true;
  }
  void push_session_state(XrSessionState next) override {
    State& s = state();
    std::lock_guard lock(s.mutex);
    for (auto& [handle, session] : s.sessions) {
      (void)session;
      queue_state(s, handle, next);
    }
  }
  void push_event(const XrEventDataBuffer& event) override {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.events.push_back(event);
  }
  void inject_result(const std::string& function, XrResult result, int times) override {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.injected[function] = {result, times};
  }
  void set_views(std::vector<ViewPose> views, XrViewStateFlags flags) override {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.views = std::move(views);
    s.view_flags = flags;
  }
  std::vector<std::string> calls() const override {
    State& s = state();
    std::lock_guard lock(s.mutex);
    return s.calls;
  }
  std::optional<SubmittedFrame> last_frame() const override {
    State& s = state();
    std::lock_guard lock(s.mutex);
    return s.last_frame;
  }
  std::uint64_t frames_ended() const override {
    State& s = state();
    std::lock_guard lock(s.mutex);
    return s.frames_ended;
  }
  void set_action(const std::string& action, ActionValue value) override {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.action_values[action] = value;
  }
  void set_hand(XrHandEXT hand, HandJoints joints) override {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.hands[hand] = std::move(joints);
  }
  std::vector<SuggestedProfile> suggestions() const override {
    State& s = state();
    std::lock_guard lock(s.mutex);
    return s.suggestions;
  }
  int overlay_structures() const override {
    State& s = state();
    std::lock_guard lock(s.mutex);
    return s.overlay_structures;
  }
};

}  // namespace
}  // namespace xr::test_runtime

extern "C" {

__attribute__((visibility("default"))) XrResult xrNegotiateLoaderRuntimeInterface(
    const xr::test_runtime::XrNegotiateLoaderInfo* info,
    xr::test_runtime::XrNegotiateRuntimeRequest* request) {
  using namespace xr::test_runtime;
  if (!info || !request || info->structType != XR_LOADER_INTERFACE_STRUCT_LOADER_INFO ||
      info->structVersion != kStructVersion || info->structSize != sizeof(XrNegotiateLoaderInfo) ||
      request->structType != XR_LOADER_INTERFACE_STRUCT_RUNTIME_REQUEST ||
      request->structVersion != kStructVersion ||
      request->structSize != sizeof(XrNegotiateRuntimeRequest) ||
      info->minInterfaceVersion > kInterfaceVersion ||
      info->maxInterfaceVersion < kInterfaceVersion) {
    return XR_ERROR_INITIALIZATION_FAILED;
  }
  request->runtimeInterfaceVersion = kInterfaceVersion;
  request->runtimeApiVersion = XR_CURRENT_API_VERSION;
  request->getInstanceProcAddr = &get_instance_proc_addr;
  return XR_SUCCESS;
}

__attribute__((visibility("default"))) xr::test_runtime::Control* orvelxr_test_runtime_control() {
  static xr::test_runtime::RuntimeControl control;
  return &control;
}

}  // extern "C"
