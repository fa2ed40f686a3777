#include "xr/openxr_layer/graphics/vulkan.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include <fmt/format.h>

#include "engine/ecs/log.h"
#include "xr/openxr_layer/log.h"

namespace openxr_layer {
namespace {

using engine::render::RenderError;

constexpr std::uint32_t kTargetVulkan = VK_MAKE_API_VERSION(0, 1, 2, 0);
constexpr const char* kDeviceExtensions[] = {
    "VK_KHR_swapchain", "VK_KHR_draw_indirect_count", "VK_KHR_timeline_semaphore",
    "VK_KHR_imageless_framebuffer", "VK_KHR_image_format_list"};

struct FormatName {
  VkFormat format;
  const char* name;
};
// The colour formats the engine renders, with their texture-format names.
constexpr FormatName kFormats[] = {
    {VK_FORMAT_R8G8B8A8_UNORM, "rgba8unorm"},
    {VK_FORMAT_R8G8B8A8_SRGB, "rgba8unorm-srgb"},
    {VK_FORMAT_B8G8R8A8_UNORM, "bgra8unorm"},
    {VK_FORMAT_B8G8R8A8_SRGB, "bgra8unorm-srgb"},
    {VK_FORMAT_A2B10G10R10_UNORM_PACK32, "rgb10a2unorm"},
    {VK_FORMAT_R16G16B16A16_SFLOAT, "rgba16float"},
    {VK_FORMAT_R32G32B32A32_SFLOAT, "rgba32float"},
};

std::string version_text(XrVersion v) {
  return fmt::format("{}.{}.{}", XR_VERSION_MAJOR(v), XR_VERSION_MINOR(v), XR_VERSION_PATCH(v));
}

// All features the adapter offers, chained the way device creation takes them.
struct AdapterFeatures {
  VkPhysicalDeviceFeatures2 head{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2};
  VkPhysicalDeviceVulkan11Features v11{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_1_FEATURES};
  VkPhysicalDeviceVulkan12Features v12{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_FEATURES};
};

// The feature structures hold nothing but VkBool32 fields after their `sType`/`pNext` header
// (none at all in the core one).
template <class Features>
int enabled_count(const Features& f, std::size_t header) {
  const auto* first = reinterpret_cast<const std::uint8_t*>(&f) + header;
  const std::size_t n = (sizeof(Features) - header) / sizeof(VkBool32);
  int count = 0;
  for (std::size_t i = 0; i < n; ++i) {
    VkBool32 b;
    std::memcpy(&b, first + i * sizeof(VkBool32), sizeof(b));
    count += b == VK_TRUE;
  }
  return count;
}

void query_adapter_features(VkPhysicalDevice physical, AdapterFeatures& f) {
  f.head.pNext = &f.v11;
  f.v11.pNext = &f.v12;
  f.v12.pNext = nullptr;
  vkGetPhysicalDeviceFeatures2(physical, &f.head);
  constexpr std::size_t header =
      offsetof(VkPhysicalDeviceVulkan11Features, storageBuffer16BitAccess);
  log()->debug(
      "Adapter features: {} core, {} Vulkan 1.1, {} Vulkan 1.2 enabled",
      enabled_count(f.head.features, 0), enabled_count(f.v11, header),
      enabled_count(f.v12, offsetof(VkPhysicalDeviceVulkan12Features, samplerMirrorClampToEdge)));
}

// Buffer limits are held to what 32-bit sizes can express (storage a multiple of 4).
constexpr engine::render::GpuLimits kLimitCeiling{4294967295u, 4294967292u, 4294967295u};

RenderError hook_failure(std::optional<OxrError>& slot, OxrError error) {
  RenderError out{RenderError::Kind::NoDevice, error.text};
  slot = std::move(error);
  return out;
}

// The physical device must offer the target version; its features are then all taken.
tl::expected<VkPhysicalDevice, RenderError> take_adapter(VkPhysicalDevice physical,
                                                         AdapterFeatures& features,
                                                         std::optional<OxrError>& failure) {
  VkPhysicalDeviceProperties props{};
  vkGetPhysicalDeviceProperties(physical, &props);
  if (props.apiVersion < kTargetVulkan) {
    log()->error("Vulkan physical device doesn't support version 1.2.0");
    return tl::unexpected(hook_failure(failure, failed_graphics_requirements()));
  }
  query_adapter_features(physical, features);
  return physical;
}

// What both paths ask of the device: the extension lists, queue family 0, every adapter feature
// and the clamped limits.
void open_like_the_runtime(engine::render::GpuSettings& settings,
                           const OxrManualGraphicsConfig* manual, AdapterFeatures& features) {
  // The device list names VK_KHR_swapchain, which needs the surface extension on the instance.
  if (std::find(settings.instance_extensions.begin(), settings.instance_extensions.end(),
                VK_KHR_SURFACE_EXTENSION_NAME) == settings.instance_extensions.end()) {
    settings.instance_extensions.push_back(VK_KHR_SURFACE_EXTENSION_NAME);
  }
  if (manual) {
    settings.instance_extensions.insert(settings.instance_extensions.end(),
                                        manual->vk_instance_exts.begin(),
                                        manual->vk_instance_exts.end());
  }
  auto& hooks = settings.hooks;
  hooks.device_extensions = xr_device_extensions(manual);
  hooks.queue_family = 0;
  hooks.min_api_version = kTargetVulkan;
  hooks.device_features = &features.head;
  hooks.limit_ceiling = kLimitCeiling;
}

void log_clamped_limits(const engine::render::Gpu& gpu) {
  const auto& limits = gpu.limits();
  log()->debug(
      "Clamped limits: max_uniform_buffer_binding_size {}, max_storage_buffer_binding_size {}, "
      "max_buffer_size {}",
      limits.max_uniform_buffer_binding_size, limits.max_storage_buffer_binding_size,
      limits.max_buffer_size);
}

int fallback_rank(VkPhysicalDeviceType type) {
  switch (type) {
    case VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU:
      return 1;
    case VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU:
      return 2;
    case VK_PHYSICAL_DEVICE_TYPE_OTHER:
      return 3;
    case VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU:
      return 4;
    case VK_PHYSICAL_DEVICE_TYPE_CPU:
      return 5;
    default:
      return 6;
  }
}

}  // namespace

std::vector<std::string> xr_device_extensions(const OxrManualGraphicsConfig* manual) {
  std::vector<std::string> out(std::begin(kDeviceExtensions), std::end(kDeviceExtensions));
  if (manual) out.insert(out.end(), manual->vk_device_exts.begin(), manual->vk_device_exts.end());
  std::vector<std::string> kept;
  for (const auto& e : out) {
    if (kept.empty() || kept.back() != e) kept.push_back(e);
  }
  return kept;
}

tl::expected<VulkanGraphics, OxrError> init_vulkan_graphics(const AppInfo& app,
                                                            const OxrInstance& instance,
                                                            XrSystemId system,
                                                            const OxrManualGraphicsConfig* manual,
                                                            engine::render::GpuSettings base) {
  const auto& fns = instance.fns();
  XrGraphicsRequirementsVulkanKHR requirements{XR_TYPE_GRAPHICS_REQUIREMENTS_VULKAN_KHR};
  XrResult r = XR_ERROR_FUNCTION_UNSUPPORTED;
  if (fns.xrGetVulkanGraphicsRequirements2KHR) {
    r = fns.xrGetVulkanGraphicsRequirements2KHR(instance.raw(), system, &requirements);
  } else if (fns.xrGetVulkanGraphicsRequirementsKHR) {
    r = fns.xrGetVulkanGraphicsRequirementsKHR(instance.raw(), system, &requirements);
  }
  if (XR_FAILED(r)) return tl::unexpected(openxr_error(r));
  const XrVersion target = XR_MAKE_VERSION(1, 2, 0);
  if (requirements.minApiVersionSupported > target ||
      XR_VERSION_MAJOR(requirements.maxApiVersionSupported) < 1) {
    log()->error("OpenXR runtime requires Vulkan version > {}, < {}.0.0",
                 version_text(requirements.minApiVersionSupported),
                 XR_VERSION_MAJOR(requirements.maxApiVersionSupported) + 1);
    return tl::unexpected(failed_graphics_requirements());
  }
  if (const auto nul = app.name.find('\0'); nul != std::string::npos) {
    return tl::unexpected(nul_error(nul));
  }
  if (!fns.xrCreateVulkanInstanceKHR || !fns.xrGetVulkanGraphicsDevice2KHR ||
      !fns.xrCreateVulkanDeviceKHR) {
    return tl::unexpected(no_available_backend());
  }

  engine::render::GpuSettings settings = std::move(base);
  AdapterFeatures features;
  open_like_the_runtime(settings, manual, features);
  auto& hooks = settings.hooks;
  std::optional<OxrError> failure;
  const XrInstance xr = instance.raw();

  hooks.create_instance =
      [&](const VkInstanceCreateInfo& engine_info) -> tl::expected<VkInstance, RenderError> {
    VkApplicationInfo app_info{VK_STRUCTURE_TYPE_APPLICATION_INFO};
    app_info.pApplicationName = app.name.c_str();
    app_info.applicationVersion = 1;
    app_info.pEngineName = app.name.c_str();
    app_info.engineVersion = 1;
    app_info.apiVersion = kTargetVulkan;
    VkInstanceCreateInfo info = engine_info;
    info.pApplicationInfo = &app_info;
    XrVulkanInstanceCreateInfoKHR xr_info{XR_TYPE_VULKAN_INSTANCE_CREATE_INFO_KHR};
    xr_info.systemId = system;
    xr_info.pfnGetInstanceProcAddr = &vkGetInstanceProcAddr;
    xr_info.vulkanCreateInfo = &info;
    VkInstance made = VK_NULL_HANDLE;
    VkResult vk = VK_ERROR_INITIALIZATION_FAILED;
    const XrResult res = fns.xrCreateVulkanInstanceKHR(xr, &xr_info, &made, &vk);
    if (XR_FAILED(res)) return tl::unexpected(hook_failure(failure, openxr_error(res)));
    if (vk != VK_SUCCESS) return tl::unexpected(hook_failure(failure, vulkan_init_error(vk)));
    return made;
  };
  hooks.physical_device =
      [&](VkInstance vk_instance) -> tl::expected<VkPhysicalDevice, RenderError> {
    XrVulkanGraphicsDeviceGetInfoKHR info{XR_TYPE_VULKAN_GRAPHICS_DEVICE_GET_INFO_KHR};
    info.systemId = system;
    info.vulkanInstance = vk_instance;
    VkPhysicalDevice physical = VK_NULL_HANDLE;
    const XrResult res = fns.xrGetVulkanGraphicsDevice2KHR(xr, &info, &physical);
    if (XR_FAILED(res)) return tl::unexpected(hook_failure(failure, openxr_error(res)));
    return take_adapter(physical, features, failure);
  };
  hooks.create_device =
      [&](VkPhysicalDevice physical,
          const VkDeviceCreateInfo& engine_info) -> tl::expected<VkDevice, RenderError> {
    XrVulkanDeviceCreateInfoKHR info{XR_TYPE_VULKAN_DEVICE_CREATE_INFO_KHR};
    info.systemId = system;
    info.pfnGetInstanceProcAddr = &vkGetInstanceProcAddr;
    info.vulkanPhysicalDevice = physical;
    info.vulkanCreateInfo = &engine_info;
    VkDevice made = VK_NULL_HANDLE;
    VkResult vk = VK_ERROR_INITIALIZATION_FAILED;
    const XrResult res = fns.xrCreateVulkanDeviceKHR(xr, &info, &made, &vk);
    if (XR_FAILED(res)) return tl::unexpected(hook_failure(failure, openxr_error(res)));
    if (vk != VK_SUCCESS) return tl::unexpected(hook_failure(failure, vulkan_init_error(vk)));
    return made;
  };

  auto gpu = engine::render::Gpu::create(settings);
  if (!gpu) {
    if (failure) return tl::unexpected(*failure);
    return tl::unexpected(gpu_device_error(gpu.error().text));
  }
  log_clamped_limits(**gpu);
  VulkanGraphics out;
  out.create_info = {(*gpu)->instance(), (*gpu)->physical_device(), (*gpu)->device(), 0, 0};
  out.gpu = std::move(*gpu);
  return out;
}

std::vector<std::size_t> fallback_device_order(const std::vector<VkPhysicalDeviceType>& types) {
  std::vector<std::size_t> order(types.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return fallback_rank(types[a]) < fallback_rank(types[b]);
  });
  return order;
}

tl::expected<std::unique_ptr<engine::render::Gpu>, OxrError> init_fallback_graphics(
    const OxrManualGraphicsConfig& manual, engine::render::GpuSettings base) {
  engine::render::GpuSettings settings = std::move(base);
  AdapterFeatures features;
  open_like_the_runtime(settings, &manual, features);
  std::optional<OxrError> failure;
  settings.hooks.physical_device =
      [&](VkInstance vk_instance) -> tl::expected<VkPhysicalDevice, RenderError> {
    std::uint32_t n = 0;
    VkResult r = VK_INCOMPLETE;
    std::vector<VkPhysicalDevice> devices;
    while (r == VK_INCOMPLETE) {
      r = vkEnumeratePhysicalDevices(vk_instance, &n, nullptr);
      if (r != VK_SUCCESS) break;
      devices.resize(n);
      r = vkEnumeratePhysicalDevices(vk_instance, &n, devices.data());
      devices.resize(n);
    }
    if (r != VK_SUCCESS) return tl::unexpected(hook_failure(failure, vulkan_init_error(r)));
    if (devices.empty()) return tl::unexpected(hook_failure(failure, no_available_backend()));
    std::vector<VkPhysicalDeviceType> types;
    for (VkPhysicalDevice d : devices) {
      VkPhysicalDeviceProperties props{};
      vkGetPhysicalDeviceProperties(d, &props);
      types.push_back(props.deviceType);
    }
    return take_adapter(devices[fallback_device_order(types).front()], features, failure);
  };
  auto gpu = engine::render::Gpu::create(settings);
  if (!gpu) {
    if (failure) return tl::unexpected(*failure);
    return tl::unexpected(gpu_device_error(gpu.error().text));
  }
  log_clamped_limits(**gpu);
  return std::move(*gpu);
}

tl::expected<std::shared_ptr<SessionHandle>, OxrError> create_session_with_vulkan_binding(
    const OxrInstance& instance, XrSystemId system, const SessionGraphicsCreateInfo& info,
    const OxrSessionCreateNextChain& chain) {
  XrGraphicsBindingVulkanKHR binding{XR_TYPE_GRAPHICS_BINDING_VULKAN_KHR};
  binding.next = chain.head();
  binding.instance = info.instance;
  binding.physicalDevice = info.physical_device;
  binding.device = info.device;
  binding.queueFamilyIndex = info.queue_family_index;
  binding.queueIndex = info.queue_index;
  XrSessionCreateInfo create{XR_TYPE_SESSION_CREATE_INFO};
  create.next = &binding;
  create.systemId = system;
  auto handle = std::make_shared<SessionHandle>();
  handle->instance = instance.handle;
  const XrResult r = instance.fns().xrCreateSession(instance.raw(), &create, &handle->session);
  if (XR_FAILED(r)) {
    handle->session = XR_NULL_HANDLE;
    return tl::unexpected(openxr_error(r));
  }
  return handle;
}

tl::expected<std::shared_ptr<SwapchainHandle>, OxrError> create_swapchain(
    const std::shared_ptr<SessionHandle>& session, VkFormat format, std::uint32_t width,
    std::uint32_t height) {
  if (!texture_format_name(format)) {
    return tl::unexpected(unsupported_texture_format(std::to_string(static_cast<int>(format))));
  }
  XrSwapchainCreateInfo info{XR_TYPE_SWAPCHAIN_CREATE_INFO};
  info.createFlags = 0;
  // Mutable format: the engine draws through the UNORM twin of an sRGB format.
  info.usageFlags = XR_SWAPCHAIN_USAGE_COLOR_ATTACHMENT_BIT | XR_SWAPCHAIN_USAGE_SAMPLED_BIT |
                    XR_SWAPCHAIN_USAGE_MUTABLE_FORMAT_BIT;
  info.format = format;
  info.sampleCount = 1;
  info.width = width;
  info.height = height;
  info.faceCount = 1;
  info.arraySize = 2;
  info.mipCount = 1;
  auto handle = std::make_shared<SwapchainHandle>();
  handle->session = session;
  const XrResult r = session->fns().xrCreateSwapchain(session->session, &info, &handle->swapchain);
  if (XR_FAILED(r)) {
    handle->swapchain = XR_NULL_HANDLE;
    return tl::unexpected(openxr_error(r));
  }
  return handle;
}

tl::expected<OxrSwapchainImages, OxrError> create_swapchain_textures(
    const SwapchainHandle& swapchain) {
  constexpr std::uint32_t kMaxImages = 64;  // a runtime's count is not taken unchecked
  const auto& fns = swapchain.session->fns();
  std::uint32_t count = 0;
  XrResult r = fns.xrEnumerateSwapchainImages(swapchain.swapchain, 0, &count, nullptr);
  if (XR_FAILED(r)) return tl::unexpected(openxr_error(r));
  if (count == 0 || count > kMaxImages)
    return tl::unexpected(openxr_error(XR_ERROR_RUNTIME_FAILURE));
  std::vector<XrSwapchainImageVulkanKHR> images(count, {XR_TYPE_SWAPCHAIN_IMAGE_VULKAN_KHR});
  r = fns.xrEnumerateSwapchainImages(swapchain.swapchain, count, &count,
                                     reinterpret_cast<XrSwapchainImageBaseHeader*>(images.data()));
  if (XR_FAILED(r)) return tl::unexpected(openxr_error(r));
  OxrSwapchainImages out;
  for (std::uint32_t i = 0; i < count; ++i) out.images.push_back(images[i].image);
  return out;
}

std::optional<std::string> texture_format_name(VkFormat format) {
  for (const auto& f : kFormats) {
    if (f.format == format) return std::string(f.name);
  }
  return std::nullopt;
}

VkFormat drawing_format(VkFormat format) {
  switch (format) {
    case VK_FORMAT_R8G8B8A8_SRGB:
      return VK_FORMAT_R8G8B8A8_UNORM;
    case VK_FORMAT_B8G8R8A8_SRGB:
      return VK_FORMAT_B8G8R8A8_UNORM;
    default:
      return format;
  }
}

}  // namespace openxr_layer
