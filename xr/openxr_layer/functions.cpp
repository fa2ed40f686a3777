#include "xr/openxr_layer/functions.h"

#include <type_traits>

namespace openxr_layer {

OxrFunctions OxrFunctions::load(PFN_xrGetInstanceProcAddr get_proc, XrInstance instance,
                                bool vulkan_enable2, bool vulkan_enable) {
  OxrFunctions f;
  auto fetch = [&](const char* name, auto& slot) {
    PFN_xrVoidFunction fn = nullptr;
    if (XR_SUCCEEDED(get_proc(instance, name, &fn))) {
      slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(fn);
    }
  };
#define ORVELXR_OXR_FETCH(name) fetch(#name, f.name);
  ORVELXR_OXR_CORE_FUNCTIONS(ORVELXR_OXR_FETCH)
  ORVELXR_OXR_ACTION_FUNCTIONS(ORVELXR_OXR_FETCH)
  // The runtime refuses these unless the extension is enabled, which leaves them null.
  ORVELXR_OXR_HAND_TRACKING_FUNCTIONS(ORVELXR_OXR_FETCH)
  if (vulkan_enable2) {
    ORVELXR_OXR_VULKAN2_FUNCTIONS(ORVELXR_OXR_FETCH)
  }
  if (vulkan_enable) {
    ORVELXR_OXR_VULKAN1_FUNCTIONS(ORVELXR_OXR_FETCH)
  }
#undef ORVELXR_OXR_FETCH
  return f;
}

}  // namespace openxr_layer
