#pragma once
// Failures of the render layer as values with their display text.

#include <string>

#include <vulkan/vulkan.h>

namespace engine::render {

/// A failed GPU operation.
struct RenderError {
  enum class Kind { NoDevice, MissingLayer, Vulkan, Surface, Target, Readback, BadAsset };
  Kind kind;
  std::string text;
};

/// The name of a VkResult ("VK_ERROR_OUT_OF_DEVICE_MEMORY").
const char* vk_result_name(VkResult result);
/// A Vulkan error: "<what> failed: <result name>".
RenderError vk_error(VkResult result, const char* what);

}  // namespace engine::render
