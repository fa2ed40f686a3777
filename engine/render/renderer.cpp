#include "engine/render/renderer.h"

#include <algorithm>

#include "engine/ecs/log.h"
#include "engine/render/gizmos.h"
#include "engine/render/overlay.h"
#include "engine/render/renderer_state.h"
#include "engine/render/shaders_gen.h"
#include "engine/transform/transform.h"

namespace engine::render {
namespace {

constexpr VkFormat depth_format = VK_FORMAT_D32_SFLOAT;

struct CameraJob {
  ecs::Entity entity;
  std::int32_t order;
};

std::vector<std::pair<ecs::Entity, glm::mat4>> camera_poses(ecs::World& world,
                                                            const std::vector<CameraJob>& jobs) {
  std::vector<std::pair<ecs::Entity, glm::mat4>> out;
  out.reserve(jobs.size());
  for (const auto& job : jobs) {
    out.emplace_back(job.entity, world.get<transform::GlobalTransform>(job.entity)->matrix);
  }
  return out;
}

template <class T>
bool any_changed(ecs::World& world) {
  for (auto item : world.query<const T, ecs::Changed<T>>()) {
    (void)item;
    return true;
  }
  return false;
}

// Whether a frame drawn now would differ from the last one drawn, apart from the imported
// textures it shows: what the cameras see, where they stand, what they draw into, and what is
// drawn over them. Pass hooks (the GUI) ask for their own frames.
bool frame_changed_besides_externals(Renderer::State& s, ecs::World& world,
                                     const std::vector<CameraJob>& jobs,
                                     const std::vector<DrawRequest>& draws) {
  if (s.frame_count == 0 || s.pipelines->waiting() > 0) return true;
  if (const auto* g = world.get_resource<Gizmos>(); g && !g->vertices().empty()) return true;
  if (world.resource_changed<ClearColor>() || world.resource_changed<ManualTextureViews>()) {
    return true;
  }
  if (any_changed<Camera>(world) || any_changed<Projection>(world)) return true;
  if (s.shown.cameras != camera_poses(world, jobs) || s.shown.draws != draws) return true;
  if (const auto* lists = world.get_resource<OverlayDrawLists>()) {
    return s.shown.overlays != lists->by_camera || s.shown.extra_images != lists->extra_images;
  }
  return !s.shown.overlays.empty() || !s.shown.extra_images.empty();
}

void remember_shown(Renderer::State& s, ecs::World& world, const std::vector<CameraJob>& jobs,
                    const std::vector<DrawRequest>& draws) {
  s.shown.cameras = camera_poses(world, jobs);
  s.shown.draws = draws;
  const auto* lists = world.get_resource<OverlayDrawLists>();
  s.shown.overlays = lists ? lists->by_camera : decltype(s.shown.overlays){};
  s.shown.extra_images = lists ? lists->extra_images : decltype(s.shown.extra_images){};
}

}  // namespace

VkFormat vk_format(ImageFormat format) {
  switch (format) {
    case ImageFormat::Bgra8:
      return VK_FORMAT_B8G8R8A8_UNORM;
    case ImageFormat::R8:
      return VK_FORMAT_R8_UNORM;
    case ImageFormat::Rgba8:
      break;
  }
  return VK_FORMAT_R8G8B8A8_UNORM;
}

// ---- creation and teardown ----

tl::expected<std::unique_ptr<Renderer>, RenderError> Renderer::create(const GpuSettings& settings) {
  auto gpu = Gpu::create(settings);
  if (!gpu) return tl::unexpected(gpu.error());
  return create(std::move(*gpu));
}

tl::expected<std::unique_ptr<Renderer>, RenderError> Renderer::create(std::unique_ptr<Gpu> gpu) {
  if (!gpu) return tl::unexpected(RenderError{RenderError::Kind::NoDevice, "no GPU device"});
  std::unique_ptr<Renderer> r(new Renderer());
  r->state_ = std::make_unique<State>();
  r->state_->log = ecs::module_logger("engine::render");
  r->state_->gpu = std::move(gpu);
  r->state_->pipelines = std::make_unique<PipelineCache>(*r->state_->gpu);
  if (auto ok = r->state_->init(); !ok) return tl::unexpected(ok.error());
  return r;
}

Renderer::~Renderer() = default;

Renderer::State::~State() {
  if (!gpu) return;
  VkDevice d = gpu->device();
  vkDeviceWaitIdle(d);
  for (auto it = shutdown.rbegin(); it != shutdown.rend(); ++it) (*it)();
  pipelines.reset();
  for (auto& f : frames) {
    f.deletions.run();
    f.arena.destroy(d);
    for (auto p : f.pools) vkDestroyDescriptorPool(d, p, nullptr);
    if (f.fence) vkDestroyFence(d, f.fence, nullptr);
  }
  for (auto& [e, sc] : swapchains) destroy_swapchain(sc);
  for (auto& [id, m] : meshes) {
    m.vertices.destroy(d);
    m.indices.destroy(d);
  }
  for (auto& [id, t] : images) t.image.destroy(d);
  destroy_externals();
  white.image.destroy(d);
  for (auto& [key, img] : depths) img.destroy(d);
  for (auto& [view, fb] : framebuffers) vkDestroyFramebuffer(d, fb.framebuffer, nullptr);
  for (auto& [s, vk] : samplers) vkDestroySampler(d, vk, nullptr);
  for (auto& [k, l] : mesh_layouts) vkDestroyPipelineLayout(d, l, nullptr);
  if (gizmo_layout) vkDestroyPipelineLayout(d, gizmo_layout, nullptr);
  if (overlay_layout) vkDestroyPipelineLayout(d, overlay_layout, nullptr);
  for (auto& [k, l] : material_set_layouts) vkDestroyDescriptorSetLayout(d, l, nullptr);
  if (view_set_layout) vkDestroyDescriptorSetLayout(d, view_set_layout, nullptr);
  if (overlay_set_layout) vkDestroyDescriptorSetLayout(d, overlay_set_layout, nullptr);
  for (auto& [k, p] : passes) vkDestroyRenderPass(d, p, nullptr);
  if (pool) vkDestroyCommandPool(d, pool, nullptr);
}

tl::expected<void, RenderError> Renderer::State::init() {
  VkDevice d = gpu->device();
  VkCommandPoolCreateInfo pinfo{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
  pinfo.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
  pinfo.queueFamilyIndex = gpu->queue_family();
  if (VkResult r = vkCreateCommandPool(d, &pinfo, nullptr, &pool); r != VK_SUCCESS) {
    return tl::unexpected(vk_error(r, "vkCreateCommandPool"));
  }
  for (auto& f : frames) {
    VkCommandBufferAllocateInfo a{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
    a.commandPool = pool;
    a.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    a.commandBufferCount = 1;
    if (VkResult r = vkAllocateCommandBuffers(d, &a, &f.cmd); r != VK_SUCCESS) {
      return tl::unexpected(vk_error(r, "vkAllocateCommandBuffers"));
    }
    VkFenceCreateInfo fi{VK_STRUCTURE_TYPE_FENCE_CREATE_INFO};
    fi.flags = VK_FENCE_CREATE_SIGNALED_BIT;
    if (VkResult r = vkCreateFence(d, &fi, nullptr, &f.fence); r != VK_SUCCESS) {
      return tl::unexpected(vk_error(r, "vkCreateFence"));
    }
  }

  VkDescriptorSetLayoutBinding view_binding{
      0, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, 1,
      VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT, nullptr};
  VkDescriptorSetLayoutCreateInfo li{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO};
  li.bindingCount = 1;
  li.pBindings = &view_binding;
  if (VkResult r = vkCreateDescriptorSetLayout(d, &li, nullptr, &view_set_layout);
      r != VK_SUCCESS) {
    return tl::unexpected(vk_error(r, "vkCreateDescriptorSetLayout"));
  }
  VkDescriptorSetLayoutBinding overlay_binding{0, VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 1,
                                               VK_SHADER_STAGE_FRAGMENT_BIT, nullptr};
  li.pBindings = &overlay_binding;
  if (VkResult r = vkCreateDescriptorSetLayout(d, &li, nullptr, &overlay_set_layout);
      r != VK_SUCCESS) {
    return tl::unexpected(vk_error(r, "vkCreateDescriptorSetLayout"));
  }

  VkPipelineLayoutCreateInfo pl{VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
  pl.setLayoutCount = 1;
  pl.pSetLayouts = &view_set_layout;
  if (VkResult r = vkCreatePipelineLayout(d, &pl, nullptr, &gizmo_layout); r != VK_SUCCESS) {
    return tl::unexpected(vk_error(r, "vkCreatePipelineLayout"));
  }
  VkPushConstantRange screen{VK_SHADER_STAGE_VERTEX_BIT, 0, sizeof(float) * 2};
  pl.pSetLayouts = &overlay_set_layout;
  pl.pushConstantRangeCount = 1;
  pl.pPushConstantRanges = &screen;
  if (VkResult r = vkCreatePipelineLayout(d, &pl, nullptr, &overlay_layout); r != VK_SUCCESS) {
    return tl::unexpected(vk_error(r, "vkCreatePipelineLayout"));
  }

  // The white texture stands in for every missing image.
  auto img = GpuImage::create(*gpu, {1, 1}, VK_FORMAT_R8G8B8A8_UNORM,
                              VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT,
                              VK_IMAGE_ASPECT_COLOR_BIT);
  if (!img) return tl::unexpected(img.error());
  white.image = *img;
  auto staging = GpuBuffer::create(*gpu, 4, VK_BUFFER_USAGE_TRANSFER_SRC_BIT, true);
  if (!staging) return tl::unexpected(staging.error());
  std::fill_n(static_cast<std::uint8_t*>(staging->mapped), 4, std::uint8_t{255});
  auto done = gpu->submit_and_wait([&](VkCommandBuffer cmd) {
    transition_image(cmd, white.image.image, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_UNDEFINED,
                     VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, 0,
                     VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_WRITE_BIT);
    VkBufferImageCopy copy{};
    copy.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    copy.imageExtent = {1, 1, 1};
    vkCmdCopyBufferToImage(cmd, staging->buffer, white.image.image,
                           VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &copy);
    transition_image(cmd, white.image.image, VK_IMAGE_ASPECT_COLOR_BIT,
                     VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
                     VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_WRITE_BIT,
                     VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT, VK_ACCESS_SHADER_READ_BIT);
  });
  staging->destroy(d);
  if (!done) return tl::unexpected(done.error());

  // The engine's own pipelines for the usual target formats are compiled from the start.
  for (VkFormat f : {VK_FORMAT_R8G8B8A8_UNORM, VK_FORMAT_B8G8R8A8_UNORM}) {
    VkRenderPass pass = compatible_pass(f);
    if (!pass) continue;
    PipelineDesc mesh{shaders::mesh_vert, shaders::standard_frag};
    mesh.render_pass = pass;
    mesh.pipeline_layout = mesh_layout(StandardMaterial::texture_count);
    pipelines->get(mesh);
    pipelines->get(overlay_pipeline(pass));
    pipelines->get(gizmo_pipeline(pass));
  }
  return {};
}

VkRenderPass Renderer::State::render_pass(VkFormat format, bool clear, VkImageLayout initial,
                                          VkImageLayout final) {
  const auto key = std::make_tuple(format, clear, initial, final);
  if (auto it = passes.find(key); it != passes.end()) return it->second;

  VkAttachmentDescription attachments[2]{};
  attachments[0].format = format;
  attachments[0].samples = VK_SAMPLE_COUNT_1_BIT;
  attachments[0].loadOp = clear ? VK_ATTACHMENT_LOAD_OP_CLEAR : VK_ATTACHMENT_LOAD_OP_LOAD;
  attachments[0].storeOp = VK_ATTACHMENT_STORE_OP_STORE;
  attachments[0].stencilLoadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
  attachments[0].stencilStoreOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
  attachments[0].initialLayout = initial;
  attachments[0].finalLayout = final;
  attachments[1].format = depth_format;
  attachments[1].samples = VK_SAMPLE_COUNT_1_BIT;
  attachments[1].loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
  attachments[1].storeOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
  attachments[1].stencilLoadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
  attachments[1].stencilStoreOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
  attachments[1].initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
  attachments[1].finalLayout = VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL;

  VkAttachmentReference color_ref{0, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL};
  VkAttachmentReference depth_ref{1, VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL};
  VkSubpassDescription sub{};
  sub.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
  sub.colorAttachmentCount = 1;
  sub.pColorAttachments = &color_ref;
  sub.pDepthStencilAttachment = &depth_ref;

  // Before: earlier passes, uploads and samplings of the same images. After: later samplings,
  // copies (read-back) and presentation.
  VkSubpassDependency deps[2]{};
  deps[0].srcSubpass = VK_SUBPASS_EXTERNAL;
  deps[0].dstSubpass = 0;
  deps[0].srcStageMask = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT |
                         VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT |
                         VK_PIPELINE_STAGE_LATE_FRAGMENT_TESTS_BIT |
                         VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT | VK_PIPELINE_STAGE_TRANSFER_BIT;
  deps[0].srcAccessMask = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT |
                          VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT |
                          VK_ACCESS_TRANSFER_WRITE_BIT;
  deps[0].dstStageMask = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT |
                         VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT |
                         VK_PIPELINE_STAGE_LATE_FRAGMENT_TESTS_BIT;
  deps[0].dstAccessMask =
      VK_ACCESS_COLOR_ATTACHMENT_READ_BIT | VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT |
      VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_READ_BIT | VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT;
  deps[1].srcSubpass = 0;
  deps[1].dstSubpass = VK_SUBPASS_EXTERNAL;
  deps[1].srcStageMask = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
  deps[1].srcAccessMask = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;
  deps[1].dstStageMask = VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT | VK_PIPELINE_STAGE_TRANSFER_BIT;
  deps[1].dstAccessMask = VK_ACCESS_SHADER_READ_BIT | VK_ACCESS_TRANSFER_READ_BIT;

  VkRenderPassCreateInfo info{VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO};
  info.attachmentCount = 2;
  info.pAttachments = attachments;
  info.subpassCount = 1;
  info.pSubpasses = &sub;
  info.dependencyCount = 2;
  info.pDependencies = deps;
  VkRenderPass pass = VK_NULL_HANDLE;
  if (VkResult r = vkCreateRenderPass(gpu->device(), &info, nullptr, &pass); r != VK_SUCCESS) {
    log->error("vkCreateRenderPass failed: {}", vk_result_name(r));
    return VK_NULL_HANDLE;
  }
  passes.emplace(key, pass);
  return pass;
}

PipelineDesc Renderer::State::overlay_pipeline(VkRenderPass pass) const {
  PipelineDesc desc{shaders::overlay_vert, shaders::overlay_frag, VertexLayout::Overlay};
  desc.blend = true;
  desc.depth_test = desc.depth_write = false;
  desc.cull = VK_CULL_MODE_NONE;
  desc.render_pass = pass;
  desc.pipeline_layout = overlay_layout;
  return desc;
}

PipelineDesc Renderer::State::gizmo_pipeline(VkRenderPass pass) const {
  PipelineDesc desc{shaders::gizmo_vert, shaders::gizmo_frag, VertexLayout::Gizmo};
  desc.topology = VK_PRIMITIVE_TOPOLOGY_LINE_LIST;
  desc.blend = true;
  desc.depth_write = false;
  desc.cull = VK_CULL_MODE_NONE;
  desc.render_pass = pass;
  desc.pipeline_layout = gizmo_layout;
  return desc;
}

VkRenderPass Renderer::State::compatible_pass(VkFormat format) {
  return render_pass(format, true, VK_IMAGE_LAYOUT_UNDEFINED,
                     VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
}

VkDescriptorSetLayout Renderer::State::material_set_layout(std::uint32_t textures) {
  if (auto it = material_set_layouts.find(textures); it != material_set_layouts.end()) {
    return it->second;
  }
  std::vector<VkDescriptorSetLayoutBinding> bindings;
  bindings.push_back({0, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, 1,
                      VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT, nullptr});
  for (std::uint32_t i = 0; i < textures; ++i) {
    bindings.push_back({i + 1, VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 1,
                        VK_SHADER_STAGE_FRAGMENT_BIT, nullptr});
  }
  VkDescriptorSetLayoutCreateInfo li{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO};
  li.bindingCount = static_cast<std::uint32_t>(bindings.size());
  li.pBindings = bindings.data();
  VkDescriptorSetLayout layout = VK_NULL_HANDLE;
  vkCreateDescriptorSetLayout(gpu->device(), &li, nullptr, &layout);
  material_set_layouts.emplace(textures, layout);
  return layout;
}

VkPipelineLayout Renderer::State::mesh_layout(std::uint32_t textures) {
  if (auto it = mesh_layouts.find(textures); it != mesh_layouts.end()) return it->second;
  VkDescriptorSetLayout sets[2] = {view_set_layout, material_set_layout(textures)};
  VkPushConstantRange model{VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT, 0,
                            sizeof(glm::mat4)};
  VkPipelineLayoutCreateInfo pl{VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
  pl.setLayoutCount = 2;
  pl.pSetLayouts = sets;
  pl.pushConstantRangeCount = 1;
  pl.pPushConstantRanges = &model;
  VkPipelineLayout layout = VK_NULL_HANDLE;
  vkCreatePipelineLayout(gpu->device(), &pl, nullptr, &layout);
  mesh_layouts.emplace(textures, layout);
  return layout;
}

VkSampler Renderer::State::sampler(const ImageSampler& s) {
  for (const auto& [desc, vk] : samplers) {
    if (desc == s) return vk;
  }
  VkSamplerCreateInfo info{VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO};
  const VkFilter f =
      s.filter == ImageSampler::Filter::Linear ? VK_FILTER_LINEAR : VK_FILTER_NEAREST;
  info.magFilter = info.minFilter = f;
  info.mipmapMode = VK_SAMPLER_MIPMAP_MODE_NEAREST;
  const VkSamplerAddressMode a = s.address == ImageSampler::Address::Repeat
                                     ? VK_SAMPLER_ADDRESS_MODE_REPEAT
                                     : VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
  info.addressModeU = info.addressModeV = info.addressModeW = a;
  info.maxLod = 0.0f;
  VkSampler vk = VK_NULL_HANDLE;
  vkCreateSampler(gpu->device(), &info, nullptr, &vk);
  samplers.emplace_back(s, vk);
  return vk;
}

void Renderer::State::run_finished_deletions() {
  for (Frame& f : frames) {
    if (vkGetFenceStatus(gpu->device(), f.fence) == VK_SUCCESS) f.deletions.run();
  }
}

VkDescriptorSet Renderer::State::allocate_set(VkDescriptorSetLayout layout) {
  Frame& f = frame();
  for (;; ++f.pool_in_use) {
    if (f.pool_in_use == f.pools.size()) {
      const VkDescriptorPoolSize sizes[] = {{VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, 512},
                                            {VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 1024}};
      VkDescriptorPoolCreateInfo info{VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO};
      info.maxSets = 512;
      info.poolSizeCount = 2;
      info.pPoolSizes = sizes;
      VkDescriptorPool p = VK_NULL_HANDLE;
      if (vkCreateDescriptorPool(gpu->device(), &info, nullptr, &p) != VK_SUCCESS) {
        return VK_NULL_HANDLE;
      }
      f.pools.push_back(p);
    }
    VkDescriptorSetAllocateInfo a{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO};
    a.descriptorPool = f.pools[f.pool_in_use];
    a.descriptorSetCount = 1;
    a.pSetLayouts = &layout;
    VkDescriptorSet set = VK_NULL_HANDLE;
    if (vkAllocateDescriptorSets(gpu->device(), &a, &set) == VK_SUCCESS) return set;
  }
}

// ---- public surface ----

Gpu& Renderer::gpu() { return *state_->gpu; }
PipelineCache& Renderer::pipelines() { return *state_->pipelines; }
std::uint64_t Renderer::frame_count() const { return state_->frame_count; }
const FrameTimings& Renderer::last_frame_timings() const { return state_->timings; }
void Renderer::on_shutdown(std::function<void()> fn) { state_->shutdown.push_back(std::move(fn)); }
VkRenderPass Renderer::render_pass_for(VkFormat format) { return state_->compatible_pass(format); }
void Renderer::draw_overlay(const PassContext& pass, std::span<const OverlayQuad> quads) {
  const bool part = pass.area.extent.width > 0 && pass.area.extent.height > 0;
  state_->draw_overlay(pass.cmd, pass.render_pass, pass.extent,
                       part ? pass.area : VkRect2D{{0, 0}, pass.extent}, quads);
}

std::optional<VkFormat> Renderer::target_format(const ecs::World& world, ecs::Entity camera) {
  const auto* cam = world.get<Camera>(camera);
  if (!cam) return std::nullopt;
  if (const auto* h = cam->target.image_handle()) {
    const auto* imgs = world.get_resource<assets::Assets<Image>>();
    const Image* img = imgs ? imgs->get(*h) : nullptr;
    if (!img) return std::nullopt;
    return vk_format(img->format);
  }
  return VK_FORMAT_B8G8R8A8_UNORM;  // swapchains are made in this format
}

tl::expected<ImageData, RenderError> Renderer::read_image(assets::AssetId<Image> image) {
  if (const GpuTexture* t = state_->shown_external(image.value)) {
    return state_->read_back(t->image.image, t->image.extent, t->image.format,
                             VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
  }
  auto it = state_->images.find(image.value);
  if (it == state_->images.end()) {
    return tl::unexpected(
        RenderError{RenderError::Kind::Readback, "the image is not on the GPU (yet)"});
  }
  const GpuTexture& t = it->second;
  return state_->read_back(t.image.image, t.image.extent, t.image.format,
                           VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
}

tl::expected<ImageData, RenderError> Renderer::read_window(ecs::Entity window) {
  auto it = state_->swapchains.find(window);
  if (it == state_->swapchains.end() || !it->second.presented_once) {
    return tl::unexpected(
        RenderError{RenderError::Kind::Readback, "nothing was presented to the window yet"});
  }
  const Swapchain& sc = it->second;
  return state_->read_back(sc.images[sc.last_presented], sc.extent, sc.format,
                           VK_IMAGE_LAYOUT_PRESENT_SRC_KHR);
}

// ---- one frame ----

bool Renderer::render_frame(ecs::World& world, bool force) {
  using Clock = std::chrono::steady_clock;
  State& s = *state_;
  VkDevice d = s.gpu->device();

  std::vector<CameraJob> jobs;
  for (auto [e, cam, gt] : world.query<const Camera, const transform::GlobalTransform>()) {
    if (cam.is_active) jobs.push_back({e, cam.order});
  }
  std::stable_sort(jobs.begin(), jobs.end(), [](const CameraJob& a, const CameraJob& b) {
    return a.order != b.order ? a.order < b.order : a.entity.index < b.entity.index;
  });

  std::vector<DrawRequest> draws;
  if (const auto* registry = world.get_resource<MaterialRegistry>()) {
    for (std::size_t i = 0; i < registry->types.size(); ++i) {
      registry->types[i].collect(world, i, draws);
    }
  }
  std::unordered_set<std::uint64_t> used_meshes, used_images;
  for (const auto& r : draws) {
    used_meshes.insert(r.mesh.value);
    for (auto t : r.material.textures) used_images.insert(t.value);
  }
  if (const auto* lists = world.get_resource<OverlayDrawLists>()) {
    for (const auto& [cam, quads] : lists->by_camera) {
      for (const auto& q : quads) used_images.insert(q.image.value);
    }
    for (auto id : lists->extra_images) used_images.insert(id.value);
  }
  for (const auto& job : jobs) {
    if (const auto* h = world.get<Camera>(job.entity)->target.image_handle()) {
      used_images.insert(h->id().value);
    }
  }
  used_images.erase(0);

  const bool changed_besides_externals = frame_changed_besides_externals(s, world, jobs, draws);
  const bool externals_changed = !s.acquire_next_frame.empty() || !s.return_next_frame.empty();
  if (!force && !externals_changed && !changed_besides_externals) {
    // Nothing new to show. Asset and window news are still taken in (their messages do not
    // wait), once no frame in flight can use what they free, and what waited for those frames
    // runs now: a capture slot handed back must not wait for a frame that may never come.
    std::array<VkFence, frames_in_flight> fences{};
    for (std::uint32_t i = 0; i < frames_in_flight; ++i) fences[i] = s.frames[i].fence;
    vkWaitForFences(d, frames_in_flight, fences.data(), VK_TRUE, UINT64_MAX);
    s.run_finished_deletions();
    s.track_asset_events(world);
    s.forget_closed_windows(world);
    if (!s.uploads_pending(world, used_meshes, used_images)) return false;
  }

  Frame& f = s.frame();
  auto t0 = Clock::now();
  vkWaitForFences(d, 1, &f.fence, VK_TRUE, UINT64_MAX);
  auto t1 = Clock::now();
  s.timings.wait = t1 - t0;
  s.recording = true;
  std::chrono::nanoseconds upload_time{0};
  s.run_finished_deletions();
  f.arena.reset(d);
  for (auto p : f.pools) vkResetDescriptorPool(d, p, 0);
  f.pool_in_use = 0;

  s.track_asset_events(world);
  s.forget_closed_windows(world);
  // Only imported pictures changed: each window is drawn where they did.
  const bool in_part =
      !force && !changed_besides_externals && !s.uploads_pending(world, used_meshes, used_images);
  remember_shown(s, world, jobs, draws);

  vkResetCommandBuffer(f.cmd, 0);
  VkCommandBufferBeginInfo begin{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
  begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
  vkBeginCommandBuffer(f.cmd, &begin);
  s.acquire_externals(f.cmd);
  const auto upload_start = Clock::now();
  s.upload_assets(world, used_meshes, used_images);
  upload_time = Clock::now() - upload_start;

  std::vector<std::pair<ecs::Entity, TargetView>> targets;
  bool window_missed = false;  // a window whose image could not be had: drawn next time
  for (const auto& job : jobs) {
    const Camera* cam = world.get<Camera>(job.entity);
    if (auto target = s.resolve_target(world, *cam, job.entity)) {
      targets.emplace_back(job.entity, *target);
    } else if (!cam->target.image_handle() && !cam->target.texture_view_target()) {
      window_missed = true;
    }
  }
  // Where each window changed, from what all its cameras see; every window's draw is counted. A
  // camera that draws into an image changes what the windows show of it: they are drawn whole.
  const bool only_windows = std::all_of(
      targets.begin(), targets.end(), [](const auto& t) { return t.second.swapchain != nullptr; });
  std::unordered_map<std::uint64_t, std::optional<VkRect2D>> window_changes;
  for (const auto& [camera, target] : targets) {
    if (!target.swapchain) continue;
    auto change = in_part && only_windows ? s.changed_area(world, camera, target.extent, draws)
                                          : std::nullopt;
    auto [known, fresh] = window_changes.try_emplace(target.key, change);
    if (!fresh) known->second = united(known->second, change);
  }
  std::unordered_map<std::uint64_t, std::optional<VkRect2D>> window_areas;
  for (auto& [camera, target] : targets) {
    if (!target.swapchain) continue;
    auto [area, fresh] = window_areas.try_emplace(target.key);
    if (fresh) area->second = area_to_draw(*target.swapchain, window_changes[target.key]);
    target.area = area->second;
  }
  // The changes stay for a window that missed them.
  if (!window_missed) s.external_changes.clear();
  std::unordered_map<std::uint64_t, bool> target_used;
  s.timings.window_pixels = 0;
  for (auto& [camera, target] : targets) {
    if (target.swapchain && !target_used[target.key]) {
      const VkExtent2D drawn = target.area ? target.area->extent : target.extent;
      s.timings.window_pixels += std::uint64_t{drawn.width} * drawn.height;
    }
    target.first_use = !target_used[target.key];
    target_used[target.key] = true;
    s.draw_camera(world, camera, target, draws);
  }
  s.return_externals(f.cmd);
  vkEndCommandBuffer(f.cmd);
  s.release_frame_views();
  const auto t2 = Clock::now();
  s.timings.upload = upload_time;
  s.timings.draw = (t2 - t1) - upload_time;

  std::vector<VkSemaphore> waits, signals;
  std::vector<VkPipelineStageFlags> stages;
  for (auto& [e, sc] : s.swapchains) {
    if (!sc.acquired_this_frame) continue;
    waits.push_back(sc.acquired[s.frame_index]);
    stages.push_back(VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT);
    signals.push_back(sc.rendered[sc.image_index]);
  }
  VkSubmitInfo submit{VK_STRUCTURE_TYPE_SUBMIT_INFO};
  submit.waitSemaphoreCount = static_cast<std::uint32_t>(waits.size());
  submit.pWaitSemaphores = waits.data();
  submit.pWaitDstStageMask = stages.data();
  submit.commandBufferCount = 1;
  submit.pCommandBuffers = &f.cmd;
  submit.signalSemaphoreCount = static_cast<std::uint32_t>(signals.size());
  submit.pSignalSemaphores = signals.data();
  vkResetFences(d, 1, &f.fence);
  if (VkResult r = vkQueueSubmit(s.gpu->queue(), 1, &submit, f.fence); r != VK_SUCCESS) {
    s.log->error("vkQueueSubmit failed: {}", vk_result_name(r));
    // Nothing will signal the fence now: make a signalled one so this slot's next wait returns.
    vkDestroyFence(d, f.fence, nullptr);
    VkFenceCreateInfo fi{VK_STRUCTURE_TYPE_FENCE_CREATE_INFO};
    fi.flags = VK_FENCE_CREATE_SIGNALED_BIT;
    vkCreateFence(d, &fi, nullptr, &f.fence);
  }
  s.present();
  s.timings.submit = Clock::now() - t2;

  s.frame_index = (s.frame_index + 1) % frames_in_flight;
  ++s.frame_count;
  s.recording = false;
  return true;
}

}  // namespace engine::render
