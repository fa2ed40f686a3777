#pragma once
// Every OpenXR call of the layer goes through this table: loaded per instance through the
// loader's xrGetInstanceProcAddr, or filled by a unit test. A missing entry is a null pointer.

#include "xr/openxr_layer/openxr.h"

namespace openxr_layer {

#define ORVELXR_OXR_CORE_FUNCTIONS(_)  \
  _(xrDestroyInstance)                 \
  _(xrGetInstanceProperties)           \
  _(xrPollEvent)                       \
  _(xrResultToString)                  \
  _(xrGetSystem)                       \
  _(xrGetSystemProperties)             \
  _(xrEnumerateViewConfigurations)     \
  _(xrEnumerateViewConfigurationViews) \
  _(xrEnumerateEnvironmentBlendModes)  \
  _(xrCreateSession)                   \
  _(xrDestroySession)                  \
  _(xrBeginSession)                    \
  _(xrEndSession)                      \
  _(xrRequestExitSession)              \
  _(xrEnumerateReferenceSpaces)        \
  _(xrCreateReferenceSpace)            \
  _(xrDestroySpace)                    \
  _(xrLocateSpace)                     \
  _(xrEnumerateSwapchainFormats)       \
  _(xrCreateSwapchain)                 \
  _(xrDestroySwapchain)                \
  _(xrEnumerateSwapchainImages)        \
  _(xrAcquireSwapchainImage)           \
  _(xrWaitSwapchainImage)              \
  _(xrReleaseSwapchainImage)           \
  _(xrWaitFrame)                       \
  _(xrBeginFrame)                      \
  _(xrEndFrame)                        \
  _(xrLocateViews)                     \
  _(xrStringToPath)

#define ORVELXR_OXR_VULKAN2_FUNCTIONS(_) \
  _(xrGetVulkanGraphicsRequirements2KHR) \
  _(xrCreateVulkanInstanceKHR)           \
  _(xrGetVulkanGraphicsDevice2KHR)       \
  _(xrCreateVulkanDeviceKHR)

#define ORVELXR_OXR_VULKAN1_FUNCTIONS(_) \
  _(xrGetVulkanGraphicsRequirementsKHR)  \
  _(xrGetVulkanGraphicsDeviceKHR)

#define ORVELXR_OXR_ACTION_FUNCTIONS(_)  \
  _(xrCreateActionSet)                   \
  _(xrDestroyActionSet)                  \
  _(xrCreateAction)                      \
  _(xrDestroyAction)                     \
  _(xrSuggestInteractionProfileBindings) \
  _(xrAttachSessionActionSets)           \
  _(xrSyncActions)                       \
  _(xrGetActionStateFloat)               \
  _(xrGetActionStateBoolean)             \
  _(xrGetActionStateVector2f)            \
  _(xrGetActionStatePose)                \
  _(xrCreateActionSpace)                 \
  _(xrGetCurrentInteractionProfile)

// Present only when the instance enabled XR_EXT_hand_tracking.
#define ORVELXR_OXR_HAND_TRACKING_FUNCTIONS(_) \
  _(xrCreateHandTrackerEXT)                    \
  _(xrDestroyHandTrackerEXT)                   \
  _(xrLocateHandJointsEXT)

struct OxrFunctions {
#define ORVELXR_OXR_MEMBER(name) PFN_##name name = nullptr;
  ORVELXR_OXR_CORE_FUNCTIONS(ORVELXR_OXR_MEMBER)
  ORVELXR_OXR_VULKAN2_FUNCTIONS(ORVELXR_OXR_MEMBER)
  ORVELXR_OXR_VULKAN1_FUNCTIONS(ORVELXR_OXR_MEMBER)
  ORVELXR_OXR_ACTION_FUNCTIONS(ORVELXR_OXR_MEMBER)
  ORVELXR_OXR_HAND_TRACKING_FUNCTIONS(ORVELXR_OXR_MEMBER)
#undef ORVELXR_OXR_MEMBER

  /// Fetches the core functions and those of the given bindings for an instance.
  static OxrFunctions load(PFN_xrGetInstanceProcAddr get_proc, XrInstance instance,
                           bool vulkan_enable2, bool vulkan_enable);
};

}  // namespace openxr_layer
