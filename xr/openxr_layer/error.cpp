#include "xr/openxr_layer/error.h"

#include <fmt/format.h>
#include <openxr/openxr_reflection.h>

namespace openxr_layer {

std::string result_name(XrResult result) {
#define ORVELXR_RESULT_CASE(name, value) \
  case value:                            \
    return #name;
  switch (result) { XR_LIST_ENUM_XrResult(ORVELXR_RESULT_CASE) default : break; }
#undef ORVELXR_RESULT_CASE
  return std::to_string(static_cast<int>(result));
}

OxrError openxr_error(XrResult result) {
  return {OxrError::Kind::OpenXrError, "OpenXR error: " + result_name(result), result};
}
OxrError no_available_backend() {
  return {OxrError::Kind::NoAvailableBackend, "No compatible backend available"};
}
OxrError unavailable_backend() {
  return {OxrError::Kind::UnavailableBackend, "Graphics backend 'Vulkan' is not available"};
}
OxrError no_available_view_configuration() {
  return {OxrError::Kind::NoAvailableViewConfiguration,
          "No compatible view configuration available"};
}
OxrError no_available_blend_mode() {
  return {OxrError::Kind::NoAvailableBlendMode, "No compatible blend mode available"};
}
OxrError no_available_format() {
  return {OxrError::Kind::NoAvailableFormat, "No compatible format available"};
}
OxrError failed_graphics_requirements() {
  return {OxrError::Kind::FailedGraphicsRequirements,
          "Could not meet graphics requirements for platform. See console for details"};
}
OxrError unsupported_texture_format(const std::string& format_name) {
  return {OxrError::Kind::UnsupportedTextureFormat, "Unsupported texture format: " + format_name};
}
OxrError nul_error(std::size_t position) {
  return {OxrError::Kind::NulError,
          fmt::format("Failed to create CString: nul byte found in provided data at position: {}",
                      position)};
}
OxrError gpu_device_error(const std::string& inner) {
  return {OxrError::Kind::GpuDeviceError, "GPU device error: " + inner};
}
OxrError vulkan_init_error(VkResult result) {
  return {OxrError::Kind::InitError,
          fmt::format("Graphics init error: Vulkan error: {}", static_cast<int>(result))};
}

}  // namespace openxr_layer
