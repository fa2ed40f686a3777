#pragma once
// The OpenXR headers with the Vulkan binding, included the one way every file of the layer does.

#include <vulkan/vulkan.h>
#define XR_USE_GRAPHICS_API_VULKAN
#include <openxr/openxr.h>
#include <openxr/openxr_platform.h>
