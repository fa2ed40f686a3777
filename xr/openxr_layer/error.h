#pragma once
// The layer's error: a kind and the display text of each case.

#include <string>

#include "xr/openxr_layer/openxr.h"

namespace openxr_layer {

struct OxrError {
  enum class Kind {
    OpenXrError,
    GpuInstanceError,
    GpuDeviceError,
    GpuRequestDeviceError,
    UnsupportedTextureFormat,
    UnavailableBackend,
    NoAvailableBackend,
    NoAvailableViewConfiguration,
    NoAvailableBlendMode,
    NoAvailableFormat,
    FailedGraphicsRequirements,
    GraphicsBackendMismatch,
    NulError,
    InitError,
  };
  Kind kind;
  std::string text;
  XrResult result = XR_SUCCESS;  // for OpenXrError
};

/// The result's registry name ("XR_ERROR_RUNTIME_FAILURE"); unknown values as their number.
std::string result_name(XrResult result);

OxrError openxr_error(XrResult result);
OxrError no_available_backend();
OxrError unavailable_backend();
OxrError no_available_view_configuration();
OxrError no_available_blend_mode();
OxrError no_available_format();
OxrError failed_graphics_requirements();
OxrError unsupported_texture_format(const std::string& format_name);
OxrError nul_error(std::size_t position);
OxrError gpu_device_error(const std::string& inner);
/// "Graphics init error: Vulkan error: " + the VkResult.
OxrError vulkan_init_error(VkResult result);

}  // namespace openxr_layer
