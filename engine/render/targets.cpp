// Camera targets: images that cameras draw into and window swapchains, with the depth buffer and
// framebuffer of each.

#include <algorithm>

#include "engine/render/renderer_state.h"

namespace engine::render {
namespace {

constexpr VkFormat depth_format = VK_FORMAT_D32_SFLOAT;
constexpr std::uint64_t window_key_bit = 1ull << 62;
constexpr std::uint64_t texture_view_key_bit = 1ull << 60;

}  // namespace

std::optional<TargetView> Renderer::State::resolve_target(ecs::World& world, const Camera& camera,
                                                          ecs::Entity) {
  if (const auto* h = camera.target.image_handle()) {
    auto it = images.find(h->id().value);
    if (it == images.end()) return std::nullopt;
    if (!it->second.render_target) {
      if (refused.insert(h->id().value | refused_target).second) {
        log->warn("image {} is a camera target but was not made as one", h->id().value);
      }
      return std::nullopt;
    }
    TargetView t;
    t.image = it->second.image.image;
    t.view = it->second.image.view;
    t.format = it->second.image.format;
    t.extent = it->second.image.extent;
    t.resting = VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
    t.key = h->id().value;
    return t;
  }
  if (const auto* tv = camera.target.texture_view_target()) return resolve_texture_view(world, *tv);

  const auto window = target_window(world, camera.target);
  const auto* surfaces = world.get_resource<WindowSurfaces>();
  if (!window || !surfaces || !gpu->has_swapchain()) return std::nullopt;
  const auto size =
      surfaces->framebuffer_size ? surfaces->framebuffer_size(world, *window) : std::nullopt;
  if (!size || size->width == 0 || size->height == 0) return std::nullopt;
  VkDevice d = gpu->device();
  Swapchain& sc = swapchains[*window];
  if (!sc.surface) {
    if (!surfaces->create_surface) return std::nullopt;
    auto surface = surfaces->create_surface(world, gpu->instance(), *window);
    if (!surface) {
      log->error("no surface for window {}: {}", window->index, surface.error());
      swapchains.erase(*window);
      return std::nullopt;
    }
    sc.surface = *surface;
    window_system = surfaces->owner;
    VkBool32 supported = VK_FALSE;
    vkGetPhysicalDeviceSurfaceSupportKHR(gpu->physical_device(), gpu->queue_family(), sc.surface,
                                         &supported);
    if (!supported) {
      log->error("the GPU queue cannot present to window {}", window->index);
      destroy_swapchain(sc);
      swapchains.erase(*window);
      return std::nullopt;
    }
  }
  if (sc.stale || sc.extent.width != size->width || sc.extent.height != size->height) {
    vkDeviceWaitIdle(d);  // resizing is rare; the old images must be idle before they go
    VkSurfaceCapabilitiesKHR caps;
    vkGetPhysicalDeviceSurfaceCapabilitiesKHR(gpu->physical_device(), sc.surface, &caps);
    VkExtent2D extent = caps.currentExtent.width != UINT32_MAX ? caps.currentExtent : *size;
    extent.width = std::clamp(extent.width, caps.minImageExtent.width, caps.maxImageExtent.width);
    extent.height =
        std::clamp(extent.height, caps.minImageExtent.height, caps.maxImageExtent.height);
    if (extent.width == 0 || extent.height == 0) return std::nullopt;
    std::uint32_t nformats = 0;
    vkGetPhysicalDeviceSurfaceFormatsKHR(gpu->physical_device(), sc.surface, &nformats, nullptr);
    std::vector<VkSurfaceFormatKHR> formats(nformats);
    vkGetPhysicalDeviceSurfaceFormatsKHR(gpu->physical_device(), sc.surface, &nformats,
                                         formats.data());
    VkSurfaceFormatKHR chosen{VK_FORMAT_B8G8R8A8_UNORM, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR};
    if (std::none_of(formats.begin(), formats.end(),
                     [](const auto& f) { return f.format == VK_FORMAT_B8G8R8A8_UNORM; }) &&
        !formats.empty()) {
      chosen = formats.front();
    }
    VkSwapchainCreateInfoKHR info{VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR};
    info.surface = sc.surface;
    info.minImageCount = std::max(caps.minImageCount, 2u);
    if (caps.maxImageCount)
      info.minImageCount = std::min(info.minImageCount + 1, caps.maxImageCount);
    info.imageFormat = chosen.format;
    info.imageColorSpace = chosen.colorSpace;
    info.imageExtent = extent;
    info.imageArrayLayers = 1;
    info.imageUsage = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT |
                      (caps.supportedUsageFlags & VK_IMAGE_USAGE_TRANSFER_SRC_BIT);
    info.imageSharingMode = VK_SHARING_MODE_EXCLUSIVE;
    info.preTransform = caps.currentTransform;
    info.compositeAlpha = (caps.supportedCompositeAlpha & VK_COMPOSITE_ALPHA_PRE_MULTIPLIED_BIT_KHR)
                              ? VK_COMPOSITE_ALPHA_PRE_MULTIPLIED_BIT_KHR
                              : VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR;
    info.presentMode = VK_PRESENT_MODE_FIFO_KHR;
    info.clipped = VK_TRUE;
    info.oldSwapchain = sc.swapchain;
    VkSwapchainKHR fresh = VK_NULL_HANDLE;
    if (VkResult r = vkCreateSwapchainKHR(d, &info, nullptr, &fresh); r != VK_SUCCESS) {
      log->error("vkCreateSwapchainKHR failed: {}", vk_result_name(r));
      return std::nullopt;
    }
    VkSurfaceKHR surface = sc.surface;
    sc.surface = VK_NULL_HANDLE;  // kept: only the swapchain and its images go
    destroy_swapchain(sc);
    sc = Swapchain{};
    sc.surface = surface;
    sc.swapchain = fresh;
    sc.stale = false;
    sc.format = chosen.format;
    sc.extent = extent;
    std::uint32_t n = 0;
    vkGetSwapchainImagesKHR(d, fresh, &n, nullptr);
    sc.images.resize(n);
    vkGetSwapchainImagesKHR(d, fresh, &n, sc.images.data());
    for (VkImage img : sc.images) {
      VkImageViewCreateInfo v{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
      v.image = img;
      v.viewType = VK_IMAGE_VIEW_TYPE_2D;
      v.format = sc.format;
      v.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
      VkImageView view = VK_NULL_HANDLE;
      vkCreateImageView(d, &v, nullptr, &view);
      sc.views.push_back(view);
      VkSemaphoreCreateInfo si{VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO};
      VkSemaphore sem = VK_NULL_HANDLE;
      vkCreateSemaphore(d, &si, nullptr, &sem);
      sc.rendered.push_back(sem);
    }
    for (auto& sem : sc.acquired) {
      VkSemaphoreCreateInfo si{VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO};
      vkCreateSemaphore(d, &si, nullptr, &sem);
    }
  }
  if (!sc.acquired_this_frame) {
    VkResult r = vkAcquireNextImageKHR(d, sc.swapchain, 0, sc.acquired[frame_index], VK_NULL_HANDLE,
                                       &sc.image_index);
    if (r == VK_ERROR_OUT_OF_DATE_KHR) {
      sc.stale = true;
      return std::nullopt;
    }
    if (r == VK_NOT_READY || r == VK_TIMEOUT) return std::nullopt;  // skip, never block a frame
    if (r != VK_SUCCESS && r != VK_SUBOPTIMAL_KHR) {
      log->error("vkAcquireNextImageKHR failed: {}", vk_result_name(r));
      return std::nullopt;
    }
    sc.acquired_this_frame = true;
  }
  TargetView t;
  t.image = sc.images[sc.image_index];
  t.view = sc.views[sc.image_index];
  t.format = sc.format;
  t.extent = sc.extent;
  t.resting = VK_IMAGE_LAYOUT_PRESENT_SRC_KHR;
  t.key = window_key_bit | window->index;
  t.swapchain = &sc;
  return t;
}

// The image is someone else's and may change from frame to frame (an XR runtime hands out the
// image of each frame), so its view and framebuffer live for one frame only.
std::optional<TargetView> Renderer::State::resolve_texture_view(
    ecs::World& world, const RenderTarget::TextureView& target) {
  const auto* table = world.get_resource<ManualTextureViews>();
  if (!table) return std::nullopt;
  const auto it = table->views.find(target.handle);
  if (it == table->views.end() || !it->second.image) return std::nullopt;
  const ManualTextureView& entry = it->second;
  VkImageViewCreateInfo v{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
  v.image = entry.image;
  v.viewType = VK_IMAGE_VIEW_TYPE_2D;
  v.format = entry.format;
  v.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, entry.layer, 1};
  VkImageView view = VK_NULL_HANDLE;
  if (VkResult r = vkCreateImageView(gpu->device(), &v, nullptr, &view); r != VK_SUCCESS) {
    log->error("no view of texture view {}: {}", target.handle, vk_result_name(r));
    return std::nullopt;
  }
  frame_views.push_back(view);
  TargetView t;
  t.image = entry.image;
  t.view = view;
  t.format = entry.format;
  t.extent = entry.extent;
  t.resting = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
  t.key = texture_view_key_bit | target.handle;
  return t;
}

void Renderer::State::release_frame_views() {
  VkDevice d = gpu->device();
  for (VkImageView view : frame_views) {
    VkFramebuffer fb = VK_NULL_HANDLE;
    if (auto it = framebuffers.find(view); it != framebuffers.end()) {
      fb = it->second.framebuffer;
      framebuffers.erase(it);
    }
    defer([d, view, fb] {
      if (fb) vkDestroyFramebuffer(d, fb, nullptr);
      vkDestroyImageView(d, view, nullptr);
    });
  }
  frame_views.clear();
}

VkFramebuffer Renderer::State::framebuffer(const TargetView& target, VkRenderPass pass) {
  VkDevice d = gpu->device();
  GpuImage& depth = depths[target.key];
  if (depth.extent.width != target.extent.width || depth.extent.height != target.extent.height) {
    if (depth.image) defer([d, old = depth]() mutable { old.destroy(d); });
    auto fresh =
        GpuImage::create(*gpu, target.extent, depth_format,
                         VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT, VK_IMAGE_ASPECT_DEPTH_BIT);
    if (!fresh) {
      log->error("no depth buffer: {}", fresh.error().text);
      depth = GpuImage{};
      return VK_NULL_HANDLE;
    }
    depth = *fresh;
  }
  Framebuffer& fb = framebuffers[target.view];
  if (fb.framebuffer && fb.depth == depth.view && fb.extent.width == target.extent.width &&
      fb.extent.height == target.extent.height) {
    return fb.framebuffer;
  }
  if (fb.framebuffer) defer([d, f = fb.framebuffer] { vkDestroyFramebuffer(d, f, nullptr); });
  VkImageView views[2] = {target.view, depth.view};
  VkFramebufferCreateInfo info{VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO};
  info.renderPass = pass;
  info.attachmentCount = 2;
  info.pAttachments = views;
  info.width = target.extent.width;
  info.height = target.extent.height;
  info.layers = 1;
  fb = Framebuffer{};
  if (vkCreateFramebuffer(d, &info, nullptr, &fb.framebuffer) != VK_SUCCESS) {
    framebuffers.erase(target.view);
    return VK_NULL_HANDLE;
  }
  fb.depth = depth.view;
  fb.extent = target.extent;
  return fb.framebuffer;
}

void Renderer::State::destroy_swapchain(Swapchain& sc) {
  VkDevice d = gpu->device();
  for (VkImageView v : sc.views) {
    if (auto fb = framebuffers.find(v); fb != framebuffers.end()) {
      vkDestroyFramebuffer(d, fb->second.framebuffer, nullptr);
      framebuffers.erase(fb);
    }
    vkDestroyImageView(d, v, nullptr);
  }
  for (VkSemaphore s : sc.rendered) vkDestroySemaphore(d, s, nullptr);
  for (VkSemaphore s : sc.acquired) {
    if (s) vkDestroySemaphore(d, s, nullptr);
  }
  if (sc.swapchain) vkDestroySwapchainKHR(d, sc.swapchain, nullptr);
  if (sc.surface) vkDestroySurfaceKHR(gpu->instance(), sc.surface, nullptr);
  sc.views.clear();
  sc.rendered.clear();
  sc.acquired = {};
  sc.swapchain = VK_NULL_HANDLE;
  sc.surface = VK_NULL_HANDLE;
}

void Renderer::State::forget_closed_windows(ecs::World& world) {
  std::vector<ecs::Entity> gone;
  if (const auto* closed = world.messages<window::WindowClosed>()) {
    for (const auto& m : closed->read(closed_windows)) gone.push_back(m.window);
  }
  for (const auto& [e, sc] : swapchains) {
    if (!world.is_alive(e)) gone.push_back(e);
  }
  for (ecs::Entity e : gone) {
    auto it = swapchains.find(e);
    if (it == swapchains.end()) continue;
    vkDeviceWaitIdle(gpu->device());  // its images may still be in flight
    destroy_swapchain(it->second);
    swapchains.erase(it);
    if (auto depth = depths.find(window_key_bit | e.index); depth != depths.end()) {
      depth->second.destroy(gpu->device());
      depths.erase(depth);
    }
  }
}

void Renderer::State::present() {
  for (auto& [e, sc] : swapchains) {
    if (!sc.acquired_this_frame) continue;
    sc.acquired_this_frame = false;
    VkPresentInfoKHR info{VK_STRUCTURE_TYPE_PRESENT_INFO_KHR};
    info.waitSemaphoreCount = 1;
    info.pWaitSemaphores = &sc.rendered[sc.image_index];
    info.swapchainCount = 1;
    info.pSwapchains = &sc.swapchain;
    info.pImageIndices = &sc.image_index;
    VkResult r = vkQueuePresentKHR(gpu->queue(), &info);
    if (r == VK_ERROR_OUT_OF_DATE_KHR || r == VK_SUBOPTIMAL_KHR) sc.stale = true;
    if (r == VK_SUCCESS || r == VK_SUBOPTIMAL_KHR) {
      sc.presented_once = true;
      sc.last_presented = sc.image_index;
    }
  }
}

}  // namespace engine::render
