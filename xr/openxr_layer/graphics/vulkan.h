#pragma once
// The Vulkan binding: the whole GPU (instance, physical device, device and queue) made through
// the OpenXR runtime with XR_KHR_vulkan_enable2 through the engine's creation hooks, the session's
// graphics binding, and the stereo swapchain.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <tl/expected.hpp>

#include "engine/render/gpu.h"
#include "xr/openxr_layer/error.h"
#include "xr/openxr_layer/resources.h"

namespace openxr_layer {

/// Extra Vulkan extensions for the GPU, and the fallback without OpenXR.
struct OxrManualGraphicsConfig {
  std::vector<std::string> vk_instance_exts;
  std::vector<std::string> vk_device_exts;
};

struct VulkanGraphics {
  std::unique_ptr<engine::render::Gpu> gpu;
  SessionGraphicsCreateInfo create_info;
};

/// The device extensions asked of the runtime's device, consecutive repeats dropped.
std::vector<std::string> xr_device_extensions(const OxrManualGraphicsConfig* manual);

/// Makes the GPU through the runtime. `base` carries the engine's own choices (validation).
tl::expected<VulkanGraphics, OxrError> init_vulkan_graphics(const AppInfo& app,
                                                            const OxrInstance& instance,
                                                            XrSystemId system,
                                                            const OxrManualGraphicsConfig* manual,
                                                            engine::render::GpuSettings base);

/// The order the fallback tries devices in: discrete, integrated, other, virtual, CPU, then any
/// other kind; equal kinds keep their enumeration order.
std::vector<std::size_t> fallback_device_order(const std::vector<VkPhysicalDeviceType>& types);

/// The GPU without OpenXR, opened as the runtime's would be: the manual configuration's
/// extensions, queue family 0, every adapter feature and the clamped limits.
tl::expected<std::unique_ptr<engine::render::Gpu>, OxrError> init_fallback_graphics(
    const OxrManualGraphicsConfig& manual, engine::render::GpuSettings base);

/// The session, bound to the GPU, with the chain's structures behind the binding.
tl::expected<std::shared_ptr<SessionHandle>, OxrError> create_session_with_vulkan_binding(
    const OxrInstance& instance, XrSystemId system, const SessionGraphicsCreateInfo& info,
    const OxrSessionCreateNextChain& chain);

/// The colour swapchain: two layers, drawn into through the UNORM twin of its format.
tl::expected<std::shared_ptr<SwapchainHandle>, OxrError> create_swapchain(
    const std::shared_ptr<SessionHandle>& session, VkFormat format, std::uint32_t width,
    std::uint32_t height);
tl::expected<OxrSwapchainImages, OxrError> create_swapchain_textures(
    const SwapchainHandle& swapchain);

/// The texture-format name of a Vulkan format ("rgba8unorm-srgb"), none without a partner.
std::optional<std::string> texture_format_name(VkFormat format);
/// The format the engine draws through: the UNORM twin of an sRGB format, so that the bytes
/// written equal a window's (the engine writes display-encoded values).
VkFormat drawing_format(VkFormat format);

}  // namespace openxr_layer
