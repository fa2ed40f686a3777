#pragma once
// Internals of the Renderer shared by its source files (frame loop, GPU assets, drawing).
// Not for other modules.

#include <array>
#include <deque>
#include <map>
#include <memory>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <spdlog/logger.h>

#include "engine/ecs/messages.h"
#include "engine/mesh/mesh.h"
#include "engine/render/camera.h"
#include "engine/render/gpu_objects.h"
#include "engine/render/material.h"
#include "engine/render/overlay.h"
#include "engine/render/pipelines.h"
#include "engine/render/renderer.h"
#include "engine/window/events.h"

namespace engine::render {

VkFormat vk_format(ImageFormat format);

/// The smallest rectangle around both; none (anywhere) when either is none.
std::optional<VkRect2D> united(std::optional<VkRect2D> a, std::optional<VkRect2D> b);

struct GpuMesh {
  GpuBuffer vertices;
  GpuBuffer indices;
  std::uint32_t count = 0;  // indices, or vertices when there are none
  bool indexed = false;
  VkPrimitiveTopology topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
};

struct GpuTexture {
  GpuImage image;
  ImageFormat format = ImageFormat::Rgba8;
  ImageSampler sampler;
  bool render_target = false;
  /// The image revision its pixels show.
  std::uint64_t revision = 0;
};

struct Frame {
  VkCommandBuffer cmd = VK_NULL_HANDLE;
  VkFence fence = VK_NULL_HANDLE;
  FrameArena arena;
  DeletionQueue deletions;
  std::vector<VkDescriptorPool> pools;
  std::size_t pool_in_use = 0;
};

struct Swapchain {
  VkSurfaceKHR surface = VK_NULL_HANDLE;
  VkSwapchainKHR swapchain = VK_NULL_HANDLE;
  VkFormat format = VK_FORMAT_B8G8R8A8_UNORM;
  VkExtent2D extent{0, 0};
  std::vector<VkImage> images;
  std::vector<VkImageView> views;
  std::vector<VkSemaphore> rendered;  // one per image: presentation waits on it
  std::array<VkSemaphore, Renderer::frames_in_flight> acquired{};
  std::uint32_t image_index = 0;
  bool acquired_this_frame = false;
  bool stale = true;  // recreate before the next use
  bool presented_once = false;
  std::uint32_t last_presented = 0;
  // What each image holds, for frames drawn only where they changed: the draw (counted from 1)
  // that last drew each image (0: none), and where each of the latest draws differed from the
  // draw before it (none: anywhere).
  std::uint64_t draws = 0;
  std::vector<std::uint64_t> drawn_in;
  std::deque<std::pair<std::uint64_t, std::optional<VkRect2D>>> changes;
};

/// What of the window's image just acquired (`image_index`) must be drawn, the frame being
/// `change` away from the one drawn before (none: anywhere); none when all of it. Counts the draw.
std::optional<VkRect2D> area_to_draw(Swapchain& sc, std::optional<VkRect2D> change);

/// A camera target resolved for this frame.
struct TargetView {
  VkImage image = VK_NULL_HANDLE;
  VkImageView view = VK_NULL_HANDLE;
  VkFormat format = VK_FORMAT_UNDEFINED;
  VkExtent2D extent{0, 0};
  VkImageLayout resting = VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
  std::uint64_t key = 0;           // names the depth buffer of this target
  bool first_use = true;           // no camera drew into it yet this frame
  Swapchain* swapchain = nullptr;  // a window's
  std::optional<VkRect2D> area;    // the part drawn this frame; none: all of it
};

struct Framebuffer {
  VkFramebuffer framebuffer = VK_NULL_HANDLE;
  VkImageView depth = VK_NULL_HANDLE;
  VkExtent2D extent{0, 0};
};

struct Renderer::State {
  std::unique_ptr<Gpu> gpu;
  std::unique_ptr<PipelineCache> pipelines;
  std::shared_ptr<spdlog::logger> log;

  std::array<Frame, frames_in_flight> frames;
  std::uint32_t frame_index = 0;
  std::uint64_t frame_count = 0;
  FrameTimings timings;
  VkCommandPool pool = VK_NULL_HANDLE;

  // Render passes by (format, clear, initial layout, final layout); pipelines are made against
  // the clearing pass of a format, which every pass of that format is compatible with.
  std::map<std::tuple<VkFormat, bool, VkImageLayout, VkImageLayout>, VkRenderPass> passes;
  VkDescriptorSetLayout view_set_layout = VK_NULL_HANDLE;
  VkDescriptorSetLayout overlay_set_layout = VK_NULL_HANDLE;
  std::map<std::uint32_t, VkDescriptorSetLayout> material_set_layouts;  // by texture count
  std::map<std::uint32_t, VkPipelineLayout> mesh_layouts;               // by texture count
  VkPipelineLayout gizmo_layout = VK_NULL_HANDLE;
  VkPipelineLayout overlay_layout = VK_NULL_HANDLE;
  std::vector<std::pair<ImageSampler, VkSampler>> samplers;
  GpuTexture white;

  std::unordered_map<std::uint64_t, GpuMesh> meshes;
  std::unordered_map<std::uint64_t, GpuTexture> images;
  std::unordered_set<std::uint64_t> dirty_meshes;
  std::unordered_set<std::uint64_t> dirty_images;
  // Assets logged once and skipped until modified: mesh ids, image ids with refused_image, and
  // camera targets that are not render targets with refused_target.
  static constexpr std::uint64_t refused_image = 1ull << 63;
  static constexpr std::uint64_t refused_target = 1ull << 61;
  std::unordered_set<std::uint64_t> refused;
  ecs::MessageCursor<assets::AssetEvent<mesh::Mesh>> mesh_events;
  ecs::MessageCursor<assets::AssetEvent<Image>> image_events;

  // Imported textures, and the images drawn from them instead of their own pixels.
  std::unordered_map<ExternalTextureId, GpuTexture> externals;
  std::unordered_map<std::uint64_t, ExternalTextureId> shown_externals;  // by image id
  std::unordered_set<ExternalTextureId> acquire_next_frame;
  // Where the images shown from new textures changed since they were last drawn (none: anywhere).
  std::unordered_map<std::uint64_t, std::optional<VkRect2D>> external_changes;  // by image id
  // Textures handed back to their exporter at the end of the next frame, and what runs then.
  std::vector<std::pair<ExternalTextureId, std::function<void()>>> return_next_frame;
  ExternalTextureId next_external = 1;
  bool recording = false;  // inside render_frame

  // What the last drawn frame showed, to tell whether the next one would look the same.
  struct Shown {
    std::vector<std::pair<ecs::Entity, glm::mat4>> cameras;  // in drawing order
    std::vector<DrawRequest> draws;
    std::unordered_map<ecs::Entity, std::vector<OverlayQuad>> overlays;
    std::vector<assets::AssetId<Image>> extra_images;
  };
  Shown shown;

  std::unordered_map<std::uint64_t, GpuImage> depths;  // by TargetView::key
  std::unordered_map<VkImageView, Framebuffer> framebuffers;
  std::unordered_map<ecs::Entity, Swapchain> swapchains;
  std::vector<std::function<void()>> shutdown;
  std::vector<VkImageView> frame_views;  // views of manual texture views, for this frame only
  ecs::MessageCursor<window::WindowClosed> closed_windows;
  std::shared_ptr<const void> window_system;  // outlives the surfaces (see WindowSurfaces)

  ~State();

  // ---- set-up (renderer.cpp) ----
  tl::expected<void, RenderError> init();
  VkRenderPass render_pass(VkFormat format, bool clear, VkImageLayout initial, VkImageLayout final);
  VkRenderPass compatible_pass(VkFormat format);
  PipelineDesc overlay_pipeline(VkRenderPass pass) const;
  PipelineDesc gizmo_pipeline(VkRenderPass pass) const;
  VkDescriptorSetLayout material_set_layout(std::uint32_t textures);
  VkPipelineLayout mesh_layout(std::uint32_t textures);
  VkSampler sampler(const ImageSampler& s);
  VkDescriptorSet allocate_set(VkDescriptorSetLayout layout);
  Frame& frame() { return frames[frame_index]; }
  /// Runs what waited for frames the GPU has finished, whichever slot draws next.
  void run_finished_deletions();
  /// Defers destruction of a GPU object until the GPU has finished the current frame.
  template <class F>
  void defer(F&& fn) {
    frame().deletions.push(std::forward<F>(fn));
  }

  // ---- GPU assets (gpu_assets.cpp) ----
  void track_asset_events(ecs::World& world);
  /// Whether drawing would upload something: a used asset that is dirty, or that exists but has
  /// no GPU copy yet.
  bool uploads_pending(ecs::World& world, const std::unordered_set<std::uint64_t>& used_meshes,
                       const std::unordered_set<std::uint64_t>& used_images) const;
  /// Uploads what is dirty or missing among the used assets, recording into the frame.
  void upload_assets(ecs::World& world, const std::unordered_set<std::uint64_t>& used_meshes,
                     const std::unordered_set<std::uint64_t>& used_images);
  const GpuMesh* mesh(std::uint64_t id) const;
  const GpuTexture& texture(std::uint64_t id) const;  // white when missing
  tl::expected<ImageData, RenderError> read_back(VkImage image, VkExtent2D extent, VkFormat format,
                                                 VkImageLayout resting);

  // ---- imported textures (external_images.cpp) ----
  /// The imported texture an image is drawn from, if any.
  const GpuTexture* shown_external(std::uint64_t image) const;
  /// Takes every texture shown this frame over from the exporting device (recorded first).
  void acquire_externals(VkCommandBuffer cmd);
  /// Hands the textures given back this frame to their exporter (recorded last).
  void return_externals(VkCommandBuffer cmd);
  void destroy_externals();

  // ---- targets (targets.cpp) ----
  std::optional<TargetView> resolve_target(ecs::World& world, const Camera& camera,
                                           ecs::Entity camera_entity);
  std::optional<TargetView> resolve_texture_view(ecs::World& world,
                                                 const RenderTarget::TextureView& target);
  /// Hands this frame's texture-view views and their framebuffers to the deletion queue.
  void release_frame_views();
  VkFramebuffer framebuffer(const TargetView& target, VkRenderPass pass);
  void destroy_swapchain(Swapchain& sc);
  /// Drops the swapchains of windows that closed (or whose entity went).
  void forget_closed_windows(ecs::World& world);
  /// Presents every swapchain image acquired this frame.
  void present();

  // ---- drawing only what changed (changed_area.cpp) ----
  /// Where on the camera's target the draws of images in `external_changes` differ from the last
  /// frame; none when that is not known (then it is drawn whole).
  std::optional<VkRect2D> changed_area(ecs::World& world, ecs::Entity camera, VkExtent2D extent,
                                       const std::vector<DrawRequest>& draws) const;

  // ---- drawing (draw.cpp) ----
  void draw_camera(ecs::World& world, ecs::Entity camera, const TargetView& target,
                   const std::vector<DrawRequest>& draws);
  /// Records overlay rectangles into the open pass (skipped while the pipeline compiles).
  void draw_overlay(VkCommandBuffer cmd, VkRenderPass compatible, VkExtent2D extent, VkRect2D area,
                    std::span<const OverlayQuad> quads);
};

}  // namespace engine::render
