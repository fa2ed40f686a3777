// XR_KHR_vulkan_enable2 (and the enable1 queries), and the Vulkan work behind the swapchains:
// images on the application's device, their first layout change and the read-back of a
// submitted image. Every Vulkan function comes through the application's vkGetInstanceProcAddr,
// so the runtime sees the same loader and layers as the application.

#include <cstring>

#include "xr/test_runtime/runtime_state.h"

namespace xr::test_runtime {
namespace {

#define ORVELXR_DEVICE_FUNCTIONS(_) \
  _(vkGetDeviceQueue)               \
  _(vkCreateImage)                  \
  _(vkDestroyImage)                 \
  _(vkGetImageMemoryRequirements)   \
  _(vkAllocateMemory)               \
  _(vkFreeMemory)                   \
  _(vkBindImageMemory)              \
  _(vkCreateBuffer)                 \
  _(vkDestroyBuffer)                \
  _(vkGetBufferMemoryRequirements)  \
  _(vkBindBufferMemory)             \
  _(vkMapMemory)                    \
  _(vkUnmapMemory)                  \
  _(vkCreateCommandPool)            \
  _(vkDestroyCommandPool)           \
  _(vkAllocateCommandBuffers)       \
  _(vkBeginCommandBuffer)           \
  _(vkEndCommandBuffer)             \
  _(vkCmdPipelineBarrier)           \
  _(vkCmdCopyImageToBuffer)         \
  _(vkQueueSubmit)                  \
  _(vkCreateFence)                  \
  _(vkDestroyFence)                 \
  _(vkWaitForFences)

struct DeviceFns {
  PFN_vkGetDeviceProcAddr get_device_proc = nullptr;
  PFN_vkGetPhysicalDeviceMemoryProperties memory_properties = nullptr;
#define ORVELXR_FN(name) PFN_##name name = nullptr;
  ORVELXR_DEVICE_FUNCTIONS(ORVELXR_FN)
#undef ORVELXR_FN
};

DeviceFns load_device_fns(const VulkanBinding& b) {
  DeviceFns f;
  f.get_device_proc = reinterpret_cast<PFN_vkGetDeviceProcAddr>(
      b.get_instance_proc(b.instance, "vkGetDeviceProcAddr"));
  f.memory_properties = reinterpret_cast<PFN_vkGetPhysicalDeviceMemoryProperties>(
      b.get_instance_proc(b.instance, "vkGetPhysicalDeviceMemoryProperties"));
#define ORVELXR_FN(name) f.name = reinterpret_cast<PFN_##name>(f.get_device_proc(b.device, #name));
  ORVELXR_DEVICE_FUNCTIONS(ORVELXR_FN)
#undef ORVELXR_FN
  return f;
}

std::uint32_t memory_type(const DeviceFns& f, const VulkanBinding& b, std::uint32_t bits,
                          VkMemoryPropertyFlags wanted) {
  VkPhysicalDeviceMemoryProperties props{};
  f.memory_properties(b.physical, &props);
  for (std::uint32_t i = 0; i < props.memoryTypeCount; ++i) {
    if ((bits & (1u << i)) && (props.memoryTypes[i].propertyFlags & wanted) == wanted) return i;
  }
  return UINT32_MAX;
}

// Records `record` into a one-shot command buffer on the session's queue and waits for it. The
// application submits on the same queue from the same thread, so queue order covers its work.
template <class Record>
XrResult submit_once(const DeviceFns& f, const VulkanBinding& b, Record record) {
  VkQueue queue = VK_NULL_HANDLE;
  f.vkGetDeviceQueue(b.device, b.queue_family, b.queue_index, &queue);
  VkCommandPoolCreateInfo pool_info{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
  pool_info.queueFamilyIndex = b.queue_family;
  pool_info.flags = VK_COMMAND_POOL_CREATE_TRANSIENT_BIT;
  VkCommandPool pool = VK_NULL_HANDLE;
  if (f.vkCreateCommandPool(b.device, &pool_info, nullptr, &pool) != VK_SUCCESS) {
    return XR_ERROR_RUNTIME_FAILURE;
  }
  VkCommandBufferAllocateInfo alloc{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
  alloc.commandPool = pool;
  alloc.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
  alloc.commandBufferCount = 1;
  VkCommandBuffer cmd = VK_NULL_HANDLE;
  XrResult result = XR_ERROR_RUNTIME_FAILURE;
  VkFence fence = VK_NULL_HANDLE;
  VkFenceCreateInfo fence_info{VK_STRUCTURE_TYPE_FENCE_CREATE_INFO};
  if (f.vkAllocateCommandBuffers(b.device, &alloc, &cmd) == VK_SUCCESS &&
      f.vkCreateFence(b.device, &fence_info, nullptr, &fence) == VK_SUCCESS) {
    VkCommandBufferBeginInfo begin{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
    begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    f.vkBeginCommandBuffer(cmd, &begin);
    record(cmd);
    f.vkEndCommandBuffer(cmd);
    VkSubmitInfo submit{VK_STRUCTURE_TYPE_SUBMIT_INFO};
    submit.commandBufferCount = 1;
    submit.pCommandBuffers = &cmd;
    if (f.vkQueueSubmit(queue, 1, &submit, fence) == VK_SUCCESS &&
        f.vkWaitForFences(b.device, 1, &fence, VK_TRUE, 5'000'000'000ull) == VK_SUCCESS) {
      result = XR_SUCCESS;
    }
  }
  if (fence) f.vkDestroyFence(b.device, fence, nullptr);
  f.vkDestroyCommandPool(b.device, pool, nullptr);  // frees the command buffer with it
  return result;
}

VkImageMemoryBarrier layer_barrier(VkImage image, VkImageLayout from, VkImageLayout to,
                                   VkAccessFlags src, VkAccessFlags dst, std::uint32_t layers) {
  VkImageMemoryBarrier b{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER};
  b.oldLayout = from;
  b.newLayout = to;
  b.srcAccessMask = src;
  b.dstAccessMask = dst;
  b.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
  b.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
  b.image = image;
  b.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, layers};
  return b;
}

VkImageUsageFlags vulkan_usage(XrSwapchainUsageFlags usage) {
  VkImageUsageFlags out = VK_IMAGE_USAGE_TRANSFER_SRC_BIT;  // the runtime reads images back
  if (usage & XR_SWAPCHAIN_USAGE_COLOR_ATTACHMENT_BIT) out |= VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
  if (usage & XR_SWAPCHAIN_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT) {
    out |= VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT;
  }
  if (usage & XR_SWAPCHAIN_USAGE_UNORDERED_ACCESS_BIT) out |= VK_IMAGE_USAGE_STORAGE_BIT;
  if (usage & XR_SWAPCHAIN_USAGE_TRANSFER_DST_BIT) out |= VK_IMAGE_USAGE_TRANSFER_DST_BIT;
  if (usage & XR_SWAPCHAIN_USAGE_SAMPLED_BIT) out |= VK_IMAGE_USAGE_SAMPLED_BIT;
  if (usage & XR_SWAPCHAIN_USAGE_INPUT_ATTACHMENT_BIT_KHR) {
    out |= VK_IMAGE_USAGE_INPUT_ATTACHMENT_BIT;
  }
  return out;
}

// ---- XR_KHR_vulkan_enable2 ----

// Both bindings answer the same requirements. Call with the lock.
XrResult answer_requirements(State& s, XrInstance instance, XrGraphicsRequirementsVulkanKHR* out) {
  if (instance != s.instance || !out) return XR_ERROR_HANDLE_INVALID;
  out->minApiVersionSupported = s.config.vulkan_min;
  out->maxApiVersionSupported = s.config.vulkan_max;
  s.requirements_queried = true;
  return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL get_requirements2(XrInstance instance, XrSystemId,
                                                 XrGraphicsRequirementsVulkanKHR* out) {
  ORVELXR_RUNTIME_ENTER("xrGetVulkanGraphicsRequirements2KHR");
  return answer_requirements(s, instance, out);
}

XRAPI_ATTR XrResult XRAPI_CALL get_requirements1(XrInstance instance, XrSystemId,
                                                 XrGraphicsRequirementsVulkanKHR* out) {
  ORVELXR_RUNTIME_ENTER("xrGetVulkanGraphicsRequirementsKHR");
  return answer_requirements(s, instance, out);
}

XRAPI_ATTR XrResult XRAPI_CALL create_vulkan_instance(XrInstance instance,
                                                      const XrVulkanInstanceCreateInfoKHR* info,
                                                      VkInstance* vk_instance,
                                                      VkResult* vk_result) {
  ORVELXR_RUNTIME_ENTER("xrCreateVulkanInstanceKHR");
  if (instance != s.instance || !info || !vk_instance || !vk_result) {
    return XR_ERROR_HANDLE_INVALID;
  }
  if (!info->pfnGetInstanceProcAddr || !info->vulkanCreateInfo) {
    return XR_ERROR_VALIDATION_FAILURE;
  }
  auto create = reinterpret_cast<PFN_vkCreateInstance>(
      info->pfnGetInstanceProcAddr(VK_NULL_HANDLE, "vkCreateInstance"));
  *vk_result = create(info->vulkanCreateInfo, info->vulkanAllocator, vk_instance);
  if (*vk_result == VK_SUCCESS) {
    VulkanBinding b;
    b.get_instance_proc = info->pfnGetInstanceProcAddr;
    b.instance = *vk_instance;
    s.vulkan = b;
  }
  return XR_SUCCESS;
}

// The physical device of the application's instance: the first one it enumerates (lavapipe
// here). Call with the lock.
XrResult answer_device(State& s, XrInstance instance, VkInstance vk_instance,
                       VkPhysicalDevice* out) {
  if (instance != s.instance || !out) return XR_ERROR_HANDLE_INVALID;
  if (!s.vulkan || s.vulkan->instance != vk_instance) return XR_ERROR_VALIDATION_FAILURE;
  auto enumerate = reinterpret_cast<PFN_vkEnumeratePhysicalDevices>(
      s.vulkan->get_instance_proc(s.vulkan->instance, "vkEnumeratePhysicalDevices"));
  std::uint32_t count = 1;
  VkPhysicalDevice first = VK_NULL_HANDLE;
  const VkResult r = enumerate(s.vulkan->instance, &count, &first);
  if ((r != VK_SUCCESS && r != VK_INCOMPLETE) || count == 0) return XR_ERROR_RUNTIME_FAILURE;
  s.vulkan->physical = first;
  *out = first;
  return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL get_device2(XrInstance instance,
                                           const XrVulkanGraphicsDeviceGetInfoKHR* info,
                                           VkPhysicalDevice* out) {
  ORVELXR_RUNTIME_ENTER("xrGetVulkanGraphicsDevice2KHR");
  if (!info) return XR_ERROR_VALIDATION_FAILURE;
  return answer_device(s, instance, info->vulkanInstance, out);
}

XRAPI_ATTR XrResult XRAPI_CALL get_device1(XrInstance instance, XrSystemId, VkInstance vk_instance,
                                           VkPhysicalDevice* out) {
  ORVELXR_RUNTIME_ENTER("xrGetVulkanGraphicsDeviceKHR");
  return answer_device(s, instance, vk_instance, out);
}

XRAPI_ATTR XrResult XRAPI_CALL create_vulkan_device(XrInstance instance,
                                                    const XrVulkanDeviceCreateInfoKHR* info,
                                                    VkDevice* device, VkResult* vk_result) {
  ORVELXR_RUNTIME_ENTER("xrCreateVulkanDeviceKHR");
  if (instance != s.instance || !info || !device || !vk_result) return XR_ERROR_HANDLE_INVALID;
  if (!s.vulkan || info->vulkanPhysicalDevice != s.vulkan->physical || !info->vulkanCreateInfo ||
      !info->pfnGetInstanceProcAddr) {
    return XR_ERROR_VALIDATION_FAILURE;
  }
  auto create = reinterpret_cast<PFN_vkCreateDevice>(
      info->pfnGetInstanceProcAddr(s.vulkan->instance, "vkCreateDevice"));
  *vk_result =
      create(info->vulkanPhysicalDevice, info->vulkanCreateInfo, info->vulkanAllocator, device);
  if (*vk_result == VK_SUCCESS) s.vulkan->device = *device;
  return XR_SUCCESS;
}

}  // namespace

PFN_xrVoidFunction vulkan_function(const std::string& name) {
  State& s = state();
  auto has = [&](const char* ext) {
    for (const auto& e : s.config.extensions) {
      if (e == ext) return true;
    }
    return false;
  };
  const bool enable2 = has(XR_KHR_VULKAN_ENABLE2_EXTENSION_NAME);
  const bool enable1 = has(XR_KHR_VULKAN_ENABLE_EXTENSION_NAME);
  if (enable2) {
    if (name == "xrGetVulkanGraphicsRequirements2KHR") {
      return reinterpret_cast<PFN_xrVoidFunction>(&get_requirements2);
    }
    if (name == "xrCreateVulkanInstanceKHR") {
      return reinterpret_cast<PFN_xrVoidFunction>(&create_vulkan_instance);
    }
    if (name == "xrGetVulkanGraphicsDevice2KHR") {
      return reinterpret_cast<PFN_xrVoidFunction>(&get_device2);
    }
    if (name == "xrCreateVulkanDeviceKHR") {
      return reinterpret_cast<PFN_xrVoidFunction>(&create_vulkan_device);
    }
  }
  if (enable1) {
    if (name == "xrGetVulkanGraphicsRequirementsKHR") {
      return reinterpret_cast<PFN_xrVoidFunction>(&get_requirements1);
    }
    if (name == "xrGetVulkanGraphicsDeviceKHR") {
      return reinterpret_cast<PFN_xrVoidFunction>(&get_device1);
    }
  }
  return nullptr;
}

XrResult create_swapchain_images(State&, const Session& session, Swapchain& chain) {
  const auto f = load_device_fns(session.vulkan);
  const auto& info = chain.info;
  for (std::uint32_t i = 0; i < kImageCount; ++i) {
    VkImageCreateInfo image{VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
    image.flags = (info.usageFlags & XR_SWAPCHAIN_USAGE_MUTABLE_FORMAT_BIT)
                      ? VK_IMAGE_CREATE_MUTABLE_FORMAT_BIT
                      : 0;
    image.imageType = VK_IMAGE_TYPE_2D;
    image.format = static_cast<VkFormat>(info.format);
    image.extent = {info.width, info.height, 1};
    image.mipLevels = info.mipCount;
    image.arrayLayers = info.arraySize;
    image.samples = VK_SAMPLE_COUNT_1_BIT;
    image.tiling = VK_IMAGE_TILING_OPTIMAL;
    image.usage = vulkan_usage(info.usageFlags);
    image.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    image.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    SwapchainImage made;
    if (f.vkCreateImage(session.vulkan.device, &image, nullptr, &made.image) != VK_SUCCESS) {
      destroy_swapchain_images(state(), session, chain);
      return XR_ERROR_RUNTIME_FAILURE;
    }
    VkMemoryRequirements req{};
    f.vkGetImageMemoryRequirements(session.vulkan.device, made.image, &req);
    VkMemoryAllocateInfo alloc{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
    alloc.allocationSize = req.size;
    alloc.memoryTypeIndex =
        memory_type(f, session.vulkan, req.memoryTypeBits, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
    if (alloc.memoryTypeIndex == UINT32_MAX ||
        f.vkAllocateMemory(session.vulkan.device, &alloc, nullptr, &made.memory) != VK_SUCCESS ||
        f.vkBindImageMemory(session.vulkan.device, made.image, made.memory, 0) != VK_SUCCESS) {
      chain.images.push_back(made);
      destroy_swapchain_images(state(), session, chain);
      return XR_ERROR_RUNTIME_FAILURE;
    }
    chain.images.push_back(made);
  }
  return XR_SUCCESS;
}

void destroy_swapchain_images(State&, const Session& session, Swapchain& chain) {
  if (chain.images.empty()) return;
  const auto f = load_device_fns(session.vulkan);
  for (auto& image : chain.images) {
    if (image.image) f.vkDestroyImage(session.vulkan.device, image.image, nullptr);
    if (image.memory) f.vkFreeMemory(session.vulkan.device, image.memory, nullptr);
  }
  chain.images.clear();
}

XrResult prepare_acquired_image(State&, const Session& session, Swapchain& chain,
                                std::uint32_t index) {
  auto& image = chain.images.at(index);
  if (image.initialised) return XR_SUCCESS;
  const auto f = load_device_fns(session.vulkan);
  const auto barrier = layer_barrier(image.image, VK_IMAGE_LAYOUT_UNDEFINED,
                                     VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, 0,
                                     VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT, chain.info.arraySize);
  const XrResult r = submit_once(f, session.vulkan, [&](VkCommandBuffer cmd) {
    f.vkCmdPipelineBarrier(cmd, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT,
                           VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT, 0, 0, nullptr, 0, nullptr,
                           1, &barrier);
  });
  if (r == XR_SUCCESS) image.initialised = true;
  return r;
}

XrResult read_back(State&, const Session& session, const Swapchain& chain, std::uint32_t index,
                   SubmittedFrame& frame) {
  const auto f = load_device_fns(session.vulkan);
  const auto& info = chain.info;
  const VkDevice device = session.vulkan.device;
  const VkDeviceSize layer_bytes = VkDeviceSize{info.width} * info.height * 4;
  const VkDeviceSize size = layer_bytes * info.arraySize;
  VkBufferCreateInfo buffer_info{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
  buffer_info.size = size;
  buffer_info.usage = VK_BUFFER_USAGE_TRANSFER_DST_BIT;
  VkBuffer buffer = VK_NULL_HANDLE;
  VkDeviceMemory memory = VK_NULL_HANDLE;
  if (f.vkCreateBuffer(device, &buffer_info, nullptr, &buffer) != VK_SUCCESS) {
    return XR_ERROR_RUNTIME_FAILURE;
  }
  VkMemoryRequirements req{};
  f.vkGetBufferMemoryRequirements(device, buffer, &req);
  VkMemoryAllocateInfo alloc{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
  alloc.allocationSize = req.size;
  alloc.memoryTypeIndex =
      memory_type(f, session.vulkan, req.memoryTypeBits,
                  VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
  XrResult result = XR_ERROR_RUNTIME_FAILURE;
  if (alloc.memoryTypeIndex != UINT32_MAX &&
      f.vkAllocateMemory(device, &alloc, nullptr, &memory) == VK_SUCCESS &&
      f.vkBindBufferMemory(device, buffer, memory, 0) == VK_SUCCESS) {
    const VkImage image = chain.images.at(index).image;
    result = submit_once(f, session.vulkan, [&](VkCommandBuffer cmd) {
      const auto to_src = layer_barrier(
          image, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
          VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT, VK_ACCESS_TRANSFER_READ_BIT, info.arraySize);
      f.vkCmdPipelineBarrier(cmd, VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT,
                             VK_PIPELINE_STAGE_TRANSFER_BIT, 0, 0, nullptr, 0, nullptr, 1, &to_src);
      VkBufferImageCopy copy{};
      copy.bufferOffset = 0;
      copy.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, info.arraySize};
      copy.imageExtent = {info.width, info.height, 1};
      f.vkCmdCopyImageToBuffer(cmd, image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, buffer, 1, &copy);
      const auto back = layer_barrier(
          image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
          VK_ACCESS_TRANSFER_READ_BIT, VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT, info.arraySize);
      f.vkCmdPipelineBarrier(cmd, VK_PIPELINE_STAGE_TRANSFER_BIT,
                             VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT, 0, 0, nullptr, 0,
                             nullptr, 1, &back);
    });
    void* mapped = nullptr;
    if (result == XR_SUCCESS && f.vkMapMemory(device, memory, 0, size, 0, &mapped) == VK_SUCCESS) {
      frame.layers.clear();
      for (std::uint32_t l = 0; l < info.arraySize; ++l) {
        const auto* p = static_cast<const std::uint8_t*>(mapped) + l * layer_bytes;
        frame.layers.emplace_back(p, p + layer_bytes);
      }
      f.vkUnmapMemory(device, memory);
    } else {
      result = XR_ERROR_RUNTIME_FAILURE;
    }
  }
  f.vkDestroyBuffer(device, buffer, nullptr);
  if (memory) f.vkFreeMemory(device, memory, nullptr);
  return result;
}

}  // namespace xr::test_runtime
