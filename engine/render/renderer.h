#pragma once
// The GPU side of an app: it owns the device, the pipelines, the GPU copies of meshes and images,
// the camera targets and window swapchains, and draws one frame from the world. RenderPlugin
// keeps it in the RenderDevice resource and calls it once a frame; other GPU users (the GUI)
// reach the device and the render passes through it.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <span>

#include <vulkan/vulkan.h>
#include <tl/expected.hpp>

#include "engine/assets/assets.h"
#include "engine/ecs/world.h"
#include "engine/render/error.h"
#include "engine/render/gpu.h"
#include "engine/render/image.h"
#include "engine/render/window_surfaces.h"

namespace engine::render {

class PipelineCache;

/// Where the CPU time of the last frame went.
struct FrameTimings {
  std::chrono::nanoseconds wait{0};    // for the GPU to finish the frame that used the same slot
  std::chrono::nanoseconds upload{0};  // staging changed meshes and images, recording the copies
  std::chrono::nanoseconds draw{0};    // gathering draws and recording the camera passes
  std::chrono::nanoseconds submit{0};  // queue submission and presentation
  /// Pixels drawn into windows: where only a part of a window changed, that part's.
  std::uint64_t window_pixels = 0;
};

/// One 2D image in memory that another Vulkan device of this process exported as an opaque file
/// descriptor. The importer makes its own image with the same description over that memory.
struct ExternalImage {
  int fd = -1;  // stays the caller's: the import works on a duplicate of it
  VkDeviceSize allocation_size = 0;
  std::uint32_t memory_type_index = 0;
  VkExtent2D extent{0, 0};
  VkFormat format = VK_FORMAT_B8G8R8A8_UNORM;
  VkImageUsageFlags usage = 0;  // exactly as the exporter made the image
  /// The fourth channel is padding, not alpha: sampled as 1 (read back as stored).
  bool alpha_is_padding = false;
};

/// A texture imported with Renderer::import_external_image.
using ExternalTextureId = std::uint64_t;

/// The renderer of one app.
class Renderer {
 public:
  static constexpr std::uint32_t frames_in_flight = 2;

  static tl::expected<std::unique_ptr<Renderer>, RenderError> create(const GpuSettings& settings);
  /// A renderer on a device made beforehand.
  static tl::expected<std::unique_ptr<Renderer>, RenderError> create(std::unique_ptr<Gpu> gpu);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  Gpu& gpu();
  PipelineCache& pipelines();

  /// Draws every active camera of the world; failures of single targets are logged. Unless
  /// `force`d, a frame that would show exactly what the last one showed is not drawn. True when
  /// it drew.
  bool render_frame(ecs::World& world, bool force = true);
  /// Waits for the GPU and copies an image (a camera target or an uploaded image) to the CPU.
  tl::expected<ImageData, RenderError> read_image(assets::AssetId<Image> image);
  /// Waits for the GPU and copies the image last presented to a window.
  tl::expected<ImageData, RenderError> read_window(ecs::Entity window);

  /// The render pass that a camera pass into a target of this format is compatible with.
  VkRenderPass render_pass_for(VkFormat format);
  /// The colour format of a camera's target, when it exists on the GPU.
  std::optional<VkFormat> target_format(const ecs::World& world, ecs::Entity camera);
  /// Records overlay rectangles into a camera's open pass (for pass hooks); their images must be
  /// named in OverlayDrawLists::extra_images of this frame to be on the GPU.
  void draw_overlay(const struct PassContext& pass, std::span<const struct OverlayQuad> quads);
  /// Imports another device's image. It rests in the shader-read layout, owned by the exporter
  /// between frames: every frame that shows it first takes it over from the external queue.
  tl::expected<ExternalTextureId, RenderError> import_external_image(const ExternalImage& image);
  /// From the next frame on, `image` is drawn from the texture instead of its own pixels (which
  /// are no longer uploaded); no texture gives the image back its pixels. `changed`, in the
  /// texture's pixels, is where its picture differs from the one the image showed before (none:
  /// anywhere): a frame in which nothing else changed is drawn again only where that shows.
  void show_external_image(assets::AssetId<Image> image, std::optional<ExternalTextureId> texture,
                           std::optional<VkRect2D> changed = std::nullopt);
  /// Gives an imported texture back to its exporter: the next frame ends by releasing it to the
  /// external queue, and `done` runs once that frame has finished on the GPU (the exporter may
  /// write it from then on). Until it is shown again it must not be drawn.
  void return_external_image(ExternalTextureId texture, std::function<void()> done);
  /// Frees an imported texture once no submitted frame uses it; images showing it go back to
  /// their own pixels.
  void release_external_image(ExternalTextureId texture);
  /// Runs `fn` on the render thread once the GPU finished every frame submitted so far.
  void when_gpu_done(std::function<void()> fn);
  /// Runs before the device goes away (GPU users free their objects here).
  void on_shutdown(std::function<void()> fn);
  /// Frames submitted so far.
  std::uint64_t frame_count() const;
  const FrameTimings& last_frame_timings() const;

  struct State;

 private:
  Renderer() = default;
  std::unique_ptr<State> state_;
};

}  // namespace engine::render
