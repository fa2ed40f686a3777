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

#include <tl/expected.hpp>
#include <vulkan/vulkan.h>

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
};

/// The renderer of one app.
class Renderer {
 public:
  static constexpr std::uint32_t frames_in_flight = 2;

  static tl::expected<std::unique_ptr<Renderer>, RenderError> create(const GpuSettings& settings);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  Gpu& gpu();
  PipelineCache& pipelines();

  /// Draws every active camera of the world; failures of single targets are logged.
  void render_frame(ecs::World& world);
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
