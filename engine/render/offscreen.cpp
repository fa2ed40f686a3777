#include "engine/render/offscreen.h"

#include "engine/render/pipelines.h"
#include "engine/render/render_plugin.h"

namespace engine::render {

bool vulkan_device_available() {
  static const bool available = [] {
    auto gpu = Gpu::create(GpuSettings{});
    return gpu || gpu.error().kind != RenderError::Kind::NoDevice;
  }();
  return available;
}

assets::Handle<Image> add_target_image(app::App& app, std::uint32_t width, std::uint32_t height) {
  return app.world().resource_mut<assets::Assets<Image>>().add(Image::target(width, height));
}

bool update_until_drawn(app::App& app, int max_frames) {
  const auto* device = app.world().get_resource<RenderDevice>();
  if (!device || !device->renderer) return false;
  auto& cache = device->renderer->pipelines();
  for (int i = 0; i < max_frames; ++i) {
    const std::size_t before = cache.compiled() + cache.waiting();
    app.update();
    cache.wait_idle();
    // A frame that asked for no new pipeline drew everything it had.
    if (i > 0 && cache.compiled() + cache.waiting() == before) return true;
  }
  return false;
}

tl::expected<ImageData, RenderError> read_image(app::App& app, const assets::Handle<Image>& image) {
  const auto* device = app.world().get_resource<RenderDevice>();
  if (!device || !device->renderer) {
    return tl::unexpected(RenderError{RenderError::Kind::NoDevice, "the app has no renderer"});
  }
  return device->renderer->read_image(image.id());
}

}  // namespace engine::render
