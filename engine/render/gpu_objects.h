#pragma once
// Plain GPU objects of the render layer: buffers, images with a view, and the per-frame arena
// (host-visible memory handed out linearly and reused when its frame comes round again). Each
// owns its Vulkan handles; destroy() gives them back.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include <vulkan/vulkan.h>
#include <tl/expected.hpp>

#include "engine/render/error.h"
#include "engine/render/gpu.h"

namespace engine::render {

/// A buffer with its own memory; mapped when host-visible.
struct GpuBuffer {
  VkBuffer buffer = VK_NULL_HANDLE;
  VkDeviceMemory memory = VK_NULL_HANDLE;
  VkDeviceSize size = 0;
  void* mapped = nullptr;

  static tl::expected<GpuBuffer, RenderError> create(const Gpu& gpu, VkDeviceSize size,
                                                     VkBufferUsageFlags usage, bool host_visible);
  void destroy(VkDevice device);
};

/// A 2D image with its memory and one view.
struct GpuImage {
  VkImage image = VK_NULL_HANDLE;
  VkDeviceMemory memory = VK_NULL_HANDLE;
  VkImageView view = VK_NULL_HANDLE;
  VkFormat format = VK_FORMAT_UNDEFINED;
  VkExtent2D extent{0, 0};

  static tl::expected<GpuImage, RenderError> create(const Gpu& gpu, VkExtent2D extent,
                                                    VkFormat format, VkImageUsageFlags usage,
                                                    VkImageAspectFlags aspect);
  void destroy(VkDevice device);
};

/// A slice of an arena: where the bytes go on the GPU and where to write them on the CPU.
struct ArenaSlice {
  VkBuffer buffer = VK_NULL_HANDLE;
  VkDeviceSize offset = 0;
  std::byte* data = nullptr;
};

/// Host-visible memory for one frame in flight: staging for uploads, uniform blocks and
/// per-frame vertices. Grows by retiring its buffer (freed when the frame comes round again).
class FrameArena {
 public:
  void reset(VkDevice device);
  tl::expected<ArenaSlice, RenderError> allocate(const Gpu& gpu, VkDeviceSize size,
                                                 VkDeviceSize alignment);
  void destroy(VkDevice device);
  VkDeviceSize capacity() const { return current_.size; }

 private:
  GpuBuffer current_;
  VkDeviceSize used_ = 0;
  std::vector<GpuBuffer> retired_;
};

/// Destruction work that waits until the GPU is done with a frame.
class DeletionQueue {
 public:
  void push(std::function<void()> fn) { items_.push_back(std::move(fn)); }
  void run() {
    for (auto& fn : items_) fn();
    items_.clear();
  }

 private:
  std::vector<std::function<void()>> items_;
};

/// A layout transition of a whole colour or depth image.
void transition_image(VkCommandBuffer cmd, VkImage image, VkImageAspectFlags aspect,
                      VkImageLayout from, VkImageLayout to, VkPipelineStageFlags src_stage,
                      VkAccessFlags src_access, VkPipelineStageFlags dst_stage,
                      VkAccessFlags dst_access);

}  // namespace engine::render
