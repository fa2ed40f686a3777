// Textures over memory that another Vulkan device of this process exported (screen capture):
// imported once, shown under an image's id, freed once the GPU no longer draws them.

#include <unistd.h>

#include "engine/render/renderer_state.h"

namespace engine::render {
namespace {

constexpr VkImageSubresourceRange kColour{VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};

// Ownership of an image resting in the shader-read layout moves between the exporting device's
// queue and ours: taken over before a frame samples it, handed back after.
VkImageMemoryBarrier ownership_barrier(VkImage image, std::uint32_t from, std::uint32_t to) {
  VkImageMemoryBarrier b{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER};
  b.srcAccessMask = from == VK_QUEUE_FAMILY_EXTERNAL ? 0 : VK_ACCESS_SHADER_READ_BIT;
  b.dstAccessMask = to == VK_QUEUE_FAMILY_EXTERNAL ? 0 : VK_ACCESS_SHADER_READ_BIT;
  b.oldLayout = VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
  b.newLayout = VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
  b.srcQueueFamilyIndex = from;
  b.dstQueueFamilyIndex = to;
  b.image = image;
  b.subresourceRange = kColour;
  return b;
}

}  // namespace

const GpuTexture* Renderer::State::shown_external(std::uint64_t image) const {
  auto shown = shown_externals.find(image);
  if (shown == shown_externals.end()) return nullptr;
  auto it = externals.find(shown->second);
  return it == externals.end() ? nullptr : &it->second;
}

void Renderer::State::acquire_externals(VkCommandBuffer cmd) {
  std::vector<VkImageMemoryBarrier> barriers;
  for (ExternalTextureId id : acquire_next_frame) {
    auto it = externals.find(id);
    if (it == externals.end()) continue;
    barriers.push_back(
        ownership_barrier(it->second.image.image, VK_QUEUE_FAMILY_EXTERNAL, gpu->queue_family()));
  }
  acquire_next_frame.clear();
  if (barriers.empty()) return;
  vkCmdPipelineBarrier(cmd, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT,
                       VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT, 0, 0, nullptr, 0, nullptr,
                       static_cast<std::uint32_t>(barriers.size()), barriers.data());
}

void Renderer::State::return_externals(VkCommandBuffer cmd) {
  std::vector<VkImageMemoryBarrier> barriers;
  for (auto& [id, done] : return_next_frame) {
    if (auto it = externals.find(id); it != externals.end()) {
      barriers.push_back(
          ownership_barrier(it->second.image.image, gpu->queue_family(), VK_QUEUE_FAMILY_EXTERNAL));
    }
    defer(std::move(done));  // once this frame is done
  }
  return_next_frame.clear();
  if (barriers.empty()) return;
  vkCmdPipelineBarrier(cmd, VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT,
                       VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT, 0, 0, nullptr, 0, nullptr,
                       static_cast<std::uint32_t>(barriers.size()), barriers.data());
}

void Renderer::State::destroy_externals() {
  VkDevice d = gpu->device();
  for (auto& [id, t] : externals) t.image.destroy(d);
  externals.clear();
  shown_externals.clear();
}

tl::expected<ExternalTextureId, RenderError> Renderer::import_external_image(
    const ExternalImage& desc) {
  State& s = *state_;
  Gpu& gpu = *s.gpu;
  const auto fail = [](std::string text) {
    return tl::unexpected(RenderError{RenderError::Kind::Vulkan, std::move(text)});
  };
  if (!gpu.has_external_memory_fd()) {
    return fail("the device cannot import memory by file descriptor");
  }
  if (desc.fd < 0 || desc.extent.width == 0 || desc.extent.height == 0 ||
      desc.extent.width > Image::max_side || desc.extent.height > Image::max_side) {
    return fail("invalid external image");
  }
  VkDevice d = gpu.device();

  VkExternalMemoryImageCreateInfo external{VK_STRUCTURE_TYPE_EXTERNAL_MEMORY_IMAGE_CREATE_INFO};
  external.handleTypes = VK_EXTERNAL_MEMORY_HANDLE_TYPE_OPAQUE_FD_BIT;
  VkImageCreateInfo info{VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
  info.pNext = &external;
  info.imageType = VK_IMAGE_TYPE_2D;
  info.format = desc.format;
  info.extent = {desc.extent.width, desc.extent.height, 1};
  info.mipLevels = 1;
  info.arrayLayers = 1;
  info.samples = VK_SAMPLE_COUNT_1_BIT;
  info.tiling = VK_IMAGE_TILING_OPTIMAL;
  info.usage = desc.usage;
  info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
  info.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
  GpuTexture t;
  t.format = desc.format == VK_FORMAT_R8G8B8A8_UNORM ? ImageFormat::Rgba8 : ImageFormat::Bgra8;
  t.image.format = desc.format;
  t.image.extent = desc.extent;
  if (VkResult r = vkCreateImage(d, &info, nullptr, &t.image.image); r != VK_SUCCESS) {
    return tl::unexpected(vk_error(r, "vkCreateImage"));
  }
  VkMemoryRequirements req;
  vkGetImageMemoryRequirements(d, t.image.image, &req);
  if (!(req.memoryTypeBits & (1u << desc.memory_type_index)) || req.size > desc.allocation_size) {
    vkDestroyImage(d, t.image.image, nullptr);
    return fail("the external memory does not fit the image on this device");
  }
  // Vulkan takes over the fd it imports: it gets a duplicate, the caller keeps its own.
  const int fd = dup(desc.fd);
  if (fd < 0) {
    vkDestroyImage(d, t.image.image, nullptr);
    return fail("dup of the external memory's fd failed");
  }
  VkMemoryDedicatedAllocateInfo dedicated{VK_STRUCTURE_TYPE_MEMORY_DEDICATED_ALLOCATE_INFO};
  dedicated.image = t.image.image;
  VkImportMemoryFdInfoKHR import{VK_STRUCTURE_TYPE_IMPORT_MEMORY_FD_INFO_KHR};
  import.pNext = &dedicated;
  import.handleType = VK_EXTERNAL_MEMORY_HANDLE_TYPE_OPAQUE_FD_BIT;
  import.fd = fd;
  VkMemoryAllocateInfo alloc{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
  alloc.pNext = &import;
  alloc.allocationSize = desc.allocation_size;
  alloc.memoryTypeIndex = desc.memory_type_index;
  if (VkResult r = vkAllocateMemory(d, &alloc, nullptr, &t.image.memory); r != VK_SUCCESS) {
    close(fd);
    vkDestroyImage(d, t.image.image, nullptr);
    return tl::unexpected(vk_error(r, "vkAllocateMemory (import)"));
  }
  if (VkResult r = vkBindImageMemory(d, t.image.image, t.image.memory, 0); r != VK_SUCCESS) {
    t.image.destroy(d);
    return tl::unexpected(vk_error(r, "vkBindImageMemory"));
  }
  VkImageViewCreateInfo view{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
  view.image = t.image.image;
  view.viewType = VK_IMAGE_VIEW_TYPE_2D;
  view.format = desc.format;
  if (desc.alpha_is_padding) view.components.a = VK_COMPONENT_SWIZZLE_ONE;
  view.subresourceRange = kColour;
  if (VkResult r = vkCreateImageView(d, &view, nullptr, &t.image.view); r != VK_SUCCESS) {
    t.image.destroy(d);
    return tl::unexpected(vk_error(r, "vkCreateImageView"));
  }
  // No barrier here: the memory may hold a frame or be under the exporter's copy right now, and
  // a transition from an undefined layout would let the driver discard it. Each frame that
  // shows the texture takes it over from the exporter in the layout the exporter left it in.
  const ExternalTextureId id = s.next_external++;
  s.externals.emplace(id, t);
  return id;
}

void Renderer::show_external_image(assets::AssetId<Image> image,
                                   std::optional<ExternalTextureId> texture,
                                   std::optional<VkRect2D> changed) {
  State& s = *state_;
  if (!texture || !s.externals.count(*texture)) {
    s.shown_externals.erase(image.value);
    s.dirty_images.insert(image.value);  // its own pixels again
    s.external_changes[image.value] = std::nullopt;
    return;
  }
  // Changes add up until a frame draws them; an image that showed no texture changed anywhere.
  if (!s.shown_externals.count(image.value)) changed.reset();
  auto [known, fresh] = s.external_changes.try_emplace(image.value, changed);
  if (!fresh) known->second = united(known->second, changed);
  s.shown_externals[image.value] = *texture;
  s.acquire_next_frame.insert(*texture);
}

void Renderer::return_external_image(ExternalTextureId texture, std::function<void()> done) {
  state_->return_next_frame.emplace_back(texture, std::move(done));
}

void Renderer::release_external_image(ExternalTextureId texture) {
  State& s = *state_;
  auto it = s.externals.find(texture);
  if (it == s.externals.end()) return;
  std::erase_if(s.shown_externals, [&](const auto& shown) {
    if (shown.second != texture) return false;
    s.dirty_images.insert(shown.first);
    return true;
  });
  s.acquire_next_frame.erase(texture);
  VkDevice d = s.gpu->device();
  when_gpu_done([d, old = it->second]() mutable { old.image.destroy(d); });
  s.externals.erase(it);
}

void Renderer::when_gpu_done(std::function<void()> fn) {
  State& s = *state_;
  // Between frames the newest submitted frame is the slot before the current one.
  const std::uint32_t slot =
      s.recording ? s.frame_index : (s.frame_index + frames_in_flight - 1) % frames_in_flight;
  s.frames[slot].deletions.push(std::move(fn));
}

}  // namespace engine::render
