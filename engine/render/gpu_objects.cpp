#include "engine/render/gpu_objects.h"

#include <algorithm>

namespace engine::render {
namespace {

tl::expected<VkDeviceMemory, RenderError> allocate(const Gpu& gpu, VkMemoryRequirements req,
                                                   VkMemoryPropertyFlags flags) {
  std::uint32_t type = gpu.memory_type(req.memoryTypeBits, flags);
  if (type == UINT32_MAX) {
    return tl::unexpected(RenderError{RenderError::Kind::Vulkan, "no suitable GPU memory type"});
  }
  VkMemoryAllocateInfo info{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
  info.allocationSize = req.size;
  info.memoryTypeIndex = type;
  VkDeviceMemory memory = VK_NULL_HANDLE;
  if (VkResult r = vkAllocateMemory(gpu.device(), &info, nullptr, &memory); r != VK_SUCCESS) {
    return tl::unexpected(vk_error(r, "vkAllocateMemory"));
  }
  return memory;
}

}  // namespace

tl::expected<GpuBuffer, RenderError> GpuBuffer::create(const Gpu& gpu, VkDeviceSize size,
                                                       VkBufferUsageFlags usage,
                                                       bool host_visible) {
  GpuBuffer out;
  out.size = std::max<VkDeviceSize>(size, 16);
  VkBufferCreateInfo info{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
  info.size = out.size;
  info.usage = usage;
  info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
  if (VkResult r = vkCreateBuffer(gpu.device(), &info, nullptr, &out.buffer); r != VK_SUCCESS) {
    return tl::unexpected(vk_error(r, "vkCreateBuffer"));
  }
  VkMemoryRequirements req;
  vkGetBufferMemoryRequirements(gpu.device(), out.buffer, &req);
  const VkMemoryPropertyFlags flags =
      host_visible ? VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT
                   : VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT;
  auto memory = allocate(gpu, req, flags);
  if (!memory) {
    out.destroy(gpu.device());
    return tl::unexpected(memory.error());
  }
  out.memory = *memory;
  vkBindBufferMemory(gpu.device(), out.buffer, out.memory, 0);
  if (host_visible) {
    if (VkResult r = vkMapMemory(gpu.device(), out.memory, 0, VK_WHOLE_SIZE, 0, &out.mapped);
        r != VK_SUCCESS) {
      out.destroy(gpu.device());
      return tl::unexpected(vk_error(r, "vkMapMemory"));
    }
  }
  return out;
}

void GpuBuffer::destroy(VkDevice device) {
  if (buffer) vkDestroyBuffer(device, buffer, nullptr);
  if (memory) vkFreeMemory(device, memory, nullptr);  // unmaps too
  *this = GpuBuffer{};
}

tl::expected<GpuImage, RenderError> GpuImage::create(const Gpu& gpu, VkExtent2D extent,
                                                     VkFormat format, VkImageUsageFlags usage,
                                                     VkImageAspectFlags aspect) {
  GpuImage out;
  out.format = format;
  out.extent = extent;
  VkImageCreateInfo info{VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
  info.imageType = VK_IMAGE_TYPE_2D;
  info.format = format;
  info.extent = {extent.width, extent.height, 1};
  info.mipLevels = 1;
  info.arrayLayers = 1;
  info.samples = VK_SAMPLE_COUNT_1_BIT;
  info.tiling = VK_IMAGE_TILING_OPTIMAL;
  info.usage = usage;
  info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
  info.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
  if (VkResult r = vkCreateImage(gpu.device(), &info, nullptr, &out.image); r != VK_SUCCESS) {
    return tl::unexpected(vk_error(r, "vkCreateImage"));
  }
  VkMemoryRequirements req;
  vkGetImageMemoryRequirements(gpu.device(), out.image, &req);
  auto memory = allocate(gpu, req, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
  if (!memory) {
    out.destroy(gpu.device());
    return tl::unexpected(memory.error());
  }
  out.memory = *memory;
  vkBindImageMemory(gpu.device(), out.image, out.memory, 0);
  VkImageViewCreateInfo view{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
  view.image = out.image;
  view.viewType = VK_IMAGE_VIEW_TYPE_2D;
  view.format = format;
  view.subresourceRange = {aspect, 0, 1, 0, 1};
  if (VkResult r = vkCreateImageView(gpu.device(), &view, nullptr, &out.view); r != VK_SUCCESS) {
    out.destroy(gpu.device());
    return tl::unexpected(vk_error(r, "vkCreateImageView"));
  }
  return out;
}

void GpuImage::destroy(VkDevice device) {
  if (view) vkDestroyImageView(device, view, nullptr);
  if (image) vkDestroyImage(device, image, nullptr);
  if (memory) vkFreeMemory(device, memory, nullptr);
  *this = GpuImage{};
}

void FrameArena::reset(VkDevice device) {
  for (auto& b : retired_) b.destroy(device);
  retired_.clear();
  used_ = 0;
}

tl::expected<ArenaSlice, RenderError> FrameArena::allocate(const Gpu& gpu, VkDeviceSize size,
                                                           VkDeviceSize alignment) {
  alignment = std::max<VkDeviceSize>(alignment, 16);
  VkDeviceSize offset = (used_ + alignment - 1) / alignment * alignment;
  if (!current_.buffer || offset + size > current_.size) {
    // Slices handed out earlier this frame still point into the old buffer: keep it to the end.
    if (current_.buffer) retired_.push_back(current_);
    const VkDeviceSize want = std::max<VkDeviceSize>({size, current_.size * 2, 1 << 20});
    auto fresh =
        GpuBuffer::create(gpu, want,
                          VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT |
                              VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT |
                              VK_BUFFER_USAGE_VERTEX_BUFFER_BIT | VK_BUFFER_USAGE_INDEX_BUFFER_BIT,
                          true);
    if (!fresh) {
      current_ = GpuBuffer{};
      return tl::unexpected(fresh.error());
    }
    current_ = *fresh;
    offset = 0;
  }
  used_ = offset + size;
  return ArenaSlice{current_.buffer, offset, static_cast<std::byte*>(current_.mapped) + offset};
}

void FrameArena::destroy(VkDevice device) {
  reset(device);
  current_.destroy(device);
}

void transition_image(VkCommandBuffer cmd, VkImage image, VkImageAspectFlags aspect,
                      VkImageLayout from, VkImageLayout to, VkPipelineStageFlags src_stage,
                      VkAccessFlags src_access, VkPipelineStageFlags dst_stage,
                      VkAccessFlags dst_access) {
  VkImageMemoryBarrier barrier{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER};
  barrier.srcAccessMask = src_access;
  barrier.dstAccessMask = dst_access;
  barrier.oldLayout = from;
  barrier.newLayout = to;
  barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
  barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
  barrier.image = image;
  barrier.subresourceRange = {aspect, 0, 1, 0, 1};
  vkCmdPipelineBarrier(cmd, src_stage, dst_stage, 0, 0, nullptr, 0, nullptr, 1, &barrier);
}

}  // namespace engine::render
