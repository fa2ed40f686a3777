#include "engine/render/gpu.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include <fmt/format.h>
#include <spdlog/logger.h>

#include "engine/ecs/log.h"

namespace engine::render {
namespace {

constexpr const char* validation_layer = "VK_LAYER_KHRONOS_validation";

std::shared_ptr<spdlog::logger> logger() { return ecs::module_logger("engine::render"); }

tl::unexpected<RenderError> fail(RenderError::Kind kind, std::string text) {
  return tl::unexpected(RenderError{kind, std::move(text)});
}

bool has_layer(const char* name) {
  std::uint32_t n = 0;
  vkEnumerateInstanceLayerProperties(&n, nullptr);
  std::vector<VkLayerProperties> layers(n);
  vkEnumerateInstanceLayerProperties(&n, layers.data());
  return std::any_of(layers.begin(), layers.end(),
                     [&](const auto& l) { return std::strcmp(l.layerName, name) == 0; });
}

bool has_device_extension(VkPhysicalDevice device, const char* name) {
  std::uint32_t n = 0;
  vkEnumerateDeviceExtensionProperties(device, nullptr, &n, nullptr);
  std::vector<VkExtensionProperties> exts(n);
  vkEnumerateDeviceExtensionProperties(device, nullptr, &n, exts.data());
  return std::any_of(exts.begin(), exts.end(),
                     [&](const auto& e) { return std::strcmp(e.extensionName, name) == 0; });
}

// Lower is better; the order of device kinds follows the power preference.
int rank(VkPhysicalDeviceType type, PowerPreference preference) {
  const bool high = preference == PowerPreference::HighPerformance;
  switch (type) {
    case VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU:
      return high ? 0 : 1;
    case VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU:
      return high ? 1 : 0;
    case VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU:
      return 2;
    case VK_PHYSICAL_DEVICE_TYPE_CPU:
      return 3;
    default:
      return 4;
  }
}

std::optional<std::uint32_t> graphics_family(VkPhysicalDevice device) {
  std::uint32_t n = 0;
  vkGetPhysicalDeviceQueueFamilyProperties(device, &n, nullptr);
  std::vector<VkQueueFamilyProperties> families(n);
  vkGetPhysicalDeviceQueueFamilyProperties(device, &n, families.data());
  for (std::uint32_t i = 0; i < n; ++i) {
    if (families[i].queueFlags & VK_QUEUE_GRAPHICS_BIT) return i;
  }
  return std::nullopt;
}

// Software drivers report no LUID: the UUIDs are what names a GPU across devices.
GpuIdentity identity_of(VkPhysicalDevice device) {
  VkPhysicalDeviceIDProperties ids{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_ID_PROPERTIES};
  VkPhysicalDeviceProperties2 props{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2};
  props.pNext = &ids;
  vkGetPhysicalDeviceProperties2(device, &props);
  GpuIdentity out;
  std::copy(std::begin(ids.deviceUUID), std::end(ids.deviceUUID), out.device_uuid.begin());
  std::copy(std::begin(ids.driverUUID), std::end(ids.driverUUID), out.driver_uuid.begin());
  return out;
}

// maxBufferSize has no core Vulkan 1.2 limit: one allocation is the largest buffer that can be
// bound.
GpuLimits limits_of(VkPhysicalDevice device, const VkPhysicalDeviceLimits& core) {
  VkPhysicalDeviceMaintenance3Properties m3{
      VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_MAINTENANCE_3_PROPERTIES};
  VkPhysicalDeviceProperties2 props{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2};
  props.pNext = &m3;
  vkGetPhysicalDeviceProperties2(device, &props);
  return {core.maxUniformBufferRange, core.maxStorageBufferRange, m3.maxMemoryAllocationSize};
}

}  // namespace

GpuLimits clamp_limits(const GpuLimits& limits, const GpuLimits& ceiling) {
  return {std::min(limits.max_uniform_buffer_binding_size, ceiling.max_uniform_buffer_binding_size),
          std::min(limits.max_storage_buffer_binding_size, ceiling.max_storage_buffer_binding_size),
          std::min(limits.max_buffer_size, ceiling.max_buffer_size)};
}

struct GpuBuilder {
  static tl::expected<std::unique_ptr<Gpu>, RenderError> build(const GpuSettings& settings) {
    if (settings.headless) return fail(RenderError::Kind::NoDevice, "rendering is headless");
    std::unique_ptr<Gpu> gpu(new Gpu());

    std::vector<const char*> layers;
    std::vector<const char*> extensions;
    for (const auto& e : settings.instance_extensions) extensions.push_back(e.c_str());
    if (settings.validation) {
      if (!has_layer(validation_layer)) {
        return fail(RenderError::Kind::MissingLayer,
                    fmt::format("the Vulkan layer {} is not installed", validation_layer));
      }
      layers.push_back(validation_layer);
      extensions.push_back(VK_EXT_DEBUG_UTILS_EXTENSION_NAME);
    }

    VkApplicationInfo app{VK_STRUCTURE_TYPE_APPLICATION_INFO};
    app.pApplicationName = "OrvelXR";
    app.pEngineName = "engine";
    app.apiVersion = VK_API_VERSION_1_2;

    VkDebugUtilsMessengerCreateInfoEXT messenger{
        VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CREATE_INFO_EXT};
    messenger.messageSeverity = VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT |
                                VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT;
    messenger.messageType = VK_DEBUG_UTILS_MESSAGE_TYPE_GENERAL_BIT_EXT |
                            VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT;
    messenger.pfnUserCallback = &Gpu::on_message;
    messenger.pUserData = gpu.get();

    VkInstanceCreateInfo info{VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO};
    info.pApplicationInfo = &app;
    info.enabledLayerCount = static_cast<std::uint32_t>(layers.size());
    info.ppEnabledLayerNames = layers.data();
    info.enabledExtensionCount = static_cast<std::uint32_t>(extensions.size());
    info.ppEnabledExtensionNames = extensions.data();
    if (settings.validation) info.pNext = &messenger;  // also covers instance creation itself
    const auto& hooks = settings.hooks;
    if (hooks.create_instance) {
      auto made = hooks.create_instance(info);
      if (!made) return tl::unexpected(made.error());
      gpu->instance_ = *made;
    } else if (VkResult r = vkCreateInstance(&info, nullptr, &gpu->instance_); r != VK_SUCCESS) {
      gpu->instance_ = VK_NULL_HANDLE;
      if (r == VK_ERROR_INCOMPATIBLE_DRIVER) {
        return fail(RenderError::Kind::NoDevice, "no Vulkan driver is installed");
      }
      return tl::unexpected(vk_error(r, "vkCreateInstance"));
    }
    if (settings.validation) {
      auto create = reinterpret_cast<PFN_vkCreateDebugUtilsMessengerEXT>(
          vkGetInstanceProcAddr(gpu->instance_, "vkCreateDebugUtilsMessengerEXT"));
      if (create) create(gpu->instance_, &messenger, nullptr, &gpu->messenger_);
    }

    std::vector<VkPhysicalDevice> devices;
    if (hooks.physical_device) {
      auto chosen = hooks.physical_device(gpu->instance_);
      if (!chosen) return tl::unexpected(chosen.error());
      devices.push_back(*chosen);
    } else {
      std::uint32_t n = 0;
      vkEnumeratePhysicalDevices(gpu->instance_, &n, nullptr);
      devices.resize(n);
      vkEnumeratePhysicalDevices(gpu->instance_, &n, devices.data());
    }
    int best = 1 << 20;
    for (VkPhysicalDevice d : devices) {
      VkPhysicalDeviceProperties p;
      vkGetPhysicalDeviceProperties(d, &p);
      const auto family = hooks.queue_family ? hooks.queue_family : graphics_family(d);
      if (!family || p.apiVersion < hooks.min_api_version) continue;
      if (settings.same_gpu_as && identity_of(d) != *settings.same_gpu_as) continue;
      const int score = rank(p.deviceType, settings.power_preference);
      if (score < best) {
        best = score;
        gpu->physical_ = d;
        gpu->queue_family_ = *family;
        gpu->properties_ = p;
      }
    }
    if (gpu->physical_ == VK_NULL_HANDLE) {
      return fail(RenderError::Kind::NoDevice, settings.same_gpu_as
                                                   ? "no Vulkan device matches the GPU UUID"
                                                   : "no Vulkan device with a graphics queue");
    }
    vkGetPhysicalDeviceMemoryProperties(gpu->physical_, &gpu->memory_);

    std::vector<const char*> device_extensions;
    // Swapchains need the surface extension, which only a window system asks for.
    const bool surfaces = std::any_of(extensions.begin(), extensions.end(), [](const char* e) {
      return std::strcmp(e, VK_KHR_SURFACE_EXTENSION_NAME) == 0;
    });
    gpu->has_swapchain_ =
        surfaces && has_device_extension(gpu->physical_, VK_KHR_SWAPCHAIN_EXTENSION_NAME);
    if (gpu->has_swapchain_) device_extensions.push_back(VK_KHR_SWAPCHAIN_EXTENSION_NAME);
    // Images that other devices of this process fill (screen capture) are shared by fd.
    gpu->has_external_memory_fd_ =
        has_device_extension(gpu->physical_, VK_KHR_EXTERNAL_MEMORY_FD_EXTENSION_NAME);
    if (gpu->has_external_memory_fd_) {
      device_extensions.push_back(VK_KHR_EXTERNAL_MEMORY_FD_EXTENSION_NAME);
    }
    // Memory another library allocated (a screen grab's shared image) is copied from in place.
    if (has_device_extension(gpu->physical_, VK_EXT_EXTERNAL_MEMORY_HOST_EXTENSION_NAME)) {
      device_extensions.push_back(VK_EXT_EXTERNAL_MEMORY_HOST_EXTENSION_NAME);
      VkPhysicalDeviceExternalMemoryHostPropertiesEXT host{
          VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_EXTERNAL_MEMORY_HOST_PROPERTIES_EXT};
      VkPhysicalDeviceProperties2 properties{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2};
      properties.pNext = &host;
      vkGetPhysicalDeviceProperties2(gpu->physical_, &properties);
      gpu->host_pointer_alignment_ = host.minImportedHostPointerAlignment;
    }
    gpu->identity_ = identity_of(gpu->physical_);
    gpu->validation_ = settings.validation;

    for (const auto& e : hooks.device_extensions) {
      const bool listed = std::any_of(device_extensions.begin(), device_extensions.end(),
                                      [&](const char* have) { return e == have; });
      if (!listed) device_extensions.push_back(e.c_str());
    }
    const float priority = 1.0f;
    VkDeviceQueueCreateInfo queue{VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO};
    queue.queueFamilyIndex = gpu->queue_family_;
    queue.queueCount = 1;
    queue.pQueuePriorities = &priority;
    VkDeviceCreateInfo dinfo{VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO};
    dinfo.queueCreateInfoCount = 1;
    dinfo.pQueueCreateInfos = &queue;
    dinfo.enabledExtensionCount = static_cast<std::uint32_t>(device_extensions.size());
    dinfo.ppEnabledExtensionNames = device_extensions.data();
    if (hooks.device_features) {
      dinfo.pNext = hooks.device_features;
      gpu->enabled_features_ = hooks.device_features->features;
    }
    gpu->limits_ = limits_of(gpu->physical_, gpu->properties_.limits);
    if (hooks.limit_ceiling) gpu->limits_ = clamp_limits(gpu->limits_, *hooks.limit_ceiling);
    if (hooks.create_device) {
      auto made = hooks.create_device(gpu->physical_, dinfo);
      if (!made) return tl::unexpected(made.error());
      gpu->device_ = *made;
    } else if (VkResult r = vkCreateDevice(gpu->physical_, &dinfo, nullptr, &gpu->device_);
               r != VK_SUCCESS) {
      gpu->device_ = VK_NULL_HANDLE;
      return tl::unexpected(vk_error(r, "vkCreateDevice"));
    }
    vkGetDeviceQueue(gpu->device_, gpu->queue_family_, 0, &gpu->queue_);

    VkCommandPoolCreateInfo pool{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
    pool.flags = VK_COMMAND_POOL_CREATE_TRANSIENT_BIT;
    pool.queueFamilyIndex = gpu->queue_family_;
    if (VkResult r = vkCreateCommandPool(gpu->device_, &pool, nullptr, &gpu->once_pool_);
        r != VK_SUCCESS) {
      return tl::unexpected(vk_error(r, "vkCreateCommandPool"));
    }
    logger()->info("GPU: {} (Vulkan {}.{})", gpu->properties_.deviceName,
                   VK_API_VERSION_MAJOR(gpu->properties_.apiVersion),
                   VK_API_VERSION_MINOR(gpu->properties_.apiVersion));
    return gpu;
  }
};

tl::expected<std::unique_ptr<Gpu>, RenderError> Gpu::create(const GpuSettings& settings) {
  return GpuBuilder::build(settings);
}

Gpu::~Gpu() {
  if (device_) {
    vkDeviceWaitIdle(device_);
    if (once_pool_) vkDestroyCommandPool(device_, once_pool_, nullptr);
    vkDestroyDevice(device_, nullptr);
  }
  if (messenger_) {
    auto destroy = reinterpret_cast<PFN_vkDestroyDebugUtilsMessengerEXT>(
        vkGetInstanceProcAddr(instance_, "vkDestroyDebugUtilsMessengerEXT"));
    if (destroy) destroy(instance_, messenger_, nullptr);
  }
  if (instance_) vkDestroyInstance(instance_, nullptr);
}

std::uint32_t Gpu::memory_type(std::uint32_t type_bits, VkMemoryPropertyFlags wanted) const {
  for (std::uint32_t i = 0; i < memory_.memoryTypeCount; ++i) {
    if ((type_bits & (1u << i)) && (memory_.memoryTypes[i].propertyFlags & wanted) == wanted) {
      return i;
    }
  }
  return UINT32_MAX;
}

tl::expected<void, RenderError> Gpu::submit_and_wait(
    const std::function<void(VkCommandBuffer)>& record) {
  VkCommandBufferAllocateInfo alloc{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
  alloc.commandPool = once_pool_;
  alloc.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
  alloc.commandBufferCount = 1;
  VkCommandBuffer cmd = VK_NULL_HANDLE;
  if (VkResult r = vkAllocateCommandBuffers(device_, &alloc, &cmd); r != VK_SUCCESS) {
    return tl::unexpected(vk_error(r, "vkAllocateCommandBuffers"));
  }
  VkCommandBufferBeginInfo begin{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
  begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
  vkBeginCommandBuffer(cmd, &begin);
  record(cmd);
  vkEndCommandBuffer(cmd);
  VkSubmitInfo submit{VK_STRUCTURE_TYPE_SUBMIT_INFO};
  submit.commandBufferCount = 1;
  submit.pCommandBuffers = &cmd;
  VkResult r = vkQueueSubmit(queue_, 1, &submit, VK_NULL_HANDLE);
  if (r == VK_SUCCESS) r = vkQueueWaitIdle(queue_);
  vkFreeCommandBuffers(device_, once_pool_, 1, &cmd);
  if (r != VK_SUCCESS) return tl::unexpected(vk_error(r, "one-shot submit"));
  return {};
}

std::vector<std::string> Gpu::validation_messages() const {
  std::lock_guard lock(messages_mutex_);
  return messages_;
}

VKAPI_ATTR VkBool32 VKAPI_CALL Gpu::on_message(VkDebugUtilsMessageSeverityFlagBitsEXT severity,
                                               VkDebugUtilsMessageTypeFlagsEXT,
                                               const VkDebugUtilsMessengerCallbackDataEXT* data,
                                               void* user) {
  auto* gpu = static_cast<Gpu*>(user);
  const char* text = data && data->pMessage ? data->pMessage : "";
  if (severity & VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT) {
    logger()->error("Vulkan validation: {}", text);
  } else {
    logger()->warn("Vulkan validation: {}", text);
  }
  gpu->validation_count_.fetch_add(1);
  std::lock_guard lock(gpu->messages_mutex_);
  if (gpu->messages_.size() < 64) gpu->messages_.emplace_back(text);
  return VK_FALSE;
}

}  // namespace engine::render
