#include "xr_stage/gpu_capture/gpu_capture.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <map>
#include <optional>

#include "engine/app/frame_demand.h"
#include "engine/render/render_plugin.h"
#include "shared/common_kox/data/fps.h"
#include "xr_stage/gpu_capture/log.h"
#include "xr_stage/gpu_capture/platform/gpu_capture_bridge.h"
#include "xr_stage/gpu_capture/platform/log.h"

namespace xr_stage::gpu_capture {
namespace {

using engine::ecs::World;
using engine::render::ExternalTextureId;
using engine::render::Renderer;
using platform::CaptureFrame;
using platform::CaptureRequest;
using platform::GpuCaptureBridge;
using platform::SharedCaptureTexture;

// The frame channel holds two frames: a slow renderer makes the worker drop frames.
constexpr std::size_t kFrameChannelCapacity = 2;

/// The render side's copy of the registry, refreshed every frame.
struct GpuCaptureRenderRegistry {
  struct Entry {
    engine::assets::AssetId<engine::render::Image> image_id;
    std::shared_ptr<GpuCaptureStream> stream;
  };
  std::vector<Entry> entries;
};

/// One capture texture imported into the renderer: one texture per slot, and the slot shown.
struct ImportedCapture {
  std::shared_ptr<SharedCaptureTexture> texture;
  std::array<ExternalTextureId, SharedCaptureTexture::slot_count> ids{};
  std::optional<std::size_t> shown;
};

/// What the render side keeps between frames.
struct GpuCaptureRenderState {
  bool setup_attempted = false;
  std::map<std::uint64_t, ImportedCapture> imports;  // by image id
  // A texture whose import failed, tried again on the next frame.
  std::map<std::uint64_t, CaptureFrame> retry;
};

// Frees an import once the GPU no longer draws it.
void release_import(Renderer& renderer, ImportedCapture& imported) {
  for (ExternalTextureId id : imported.ids) {
    if (id) renderer.release_external_image(id);
  }
  renderer.when_gpu_done([texture = std::move(imported.texture)] {});
  imported = {};
}

// Imports every slot of the frame's texture; all or none. A failure is logged when `report`
// is set (a texture tried again every frame says so once).
std::optional<ImportedCapture> texture_from_shared_memory(const CaptureFrame& frame,
                                                          Renderer& renderer, bool report = true) {
  auto& texture = *frame.texture;
  if (frame.width != texture.width || frame.height != texture.height) {
    platform::log()->warn("Frame size {}×{} does not match GPU texture {}×{}", frame.width,
                          frame.height, texture.width, texture.height);
    return std::nullopt;
  }
  if (texture.imported.load()) return std::nullopt;
  ImportedCapture out;
  out.texture = frame.texture;
  for (std::size_t i = 0; i < SharedCaptureTexture::slot_count; ++i) {
    auto fd = texture.export_fd(i);
    std::optional<std::string> failure;
    if (!fd) {
      failure = fd.error().text;
    } else {
      const auto& slot = texture.slot(i);
      engine::render::ExternalImage image;
      image.fd = *fd;
      image.allocation_size = slot.size;
      image.memory_type_index = slot.memory_type;
      image.extent = {texture.width, texture.height};
      image.format = GpuCaptureBridge::format;
      image.usage = SharedCaptureTexture::usage;
      image.alpha_is_padding = texture.padded;
      auto id = renderer.import_external_image(image);
      close(*fd);  // the import made its own duplicate
      if (id) {
        out.ids[i] = *id;
      } else {
        failure = id.error().text;
      }
    }
    if (failure) {
      if (report) platform::log()->error("texture_from_shared_memory: {}", *failure);
      release_import(renderer, out);
      return std::nullopt;
    }
  }
  texture.imported.store(true);
  return out;
}

Renderer* renderer_of(World& world) {
  auto* device = world.get_resource<engine::render::RenderDevice>();
  return device && device->renderer ? device->renderer.get() : nullptr;
}

// Main world: the materials of panels that got a new texture two frames ago are prepared again.
void trigger_material_refresh(World& world) {
  auto* pending = world.get_resource<GpuCapturePendingMaterialRefresh>();
  if (!pending || pending->ids.empty()) return;
  auto& taken = world.resource_mut<GpuCapturePendingMaterialRefresh>().ids;
  const auto ids = std::move(taken);
  taken.clear();
  const auto* registry = world.get_resource<GpuCaptureRegistry>();
  auto* materials = world.get_resource_mut<engine::assets::Assets<data::GpuPanelMaterial>>();
  if (!registry || !materials) return;
  for (const auto& entry : registry->entries()) {
    if (entry.material && ids.count(entry.image.value)) materials->get_mut(entry.material.id());
  }
}

// Ids that got a new texture last frame move to the main world's pending set.
void sync_material_refresh_to_main_world(World& world) {
  const auto* fresh = world.get_resource<GpuCaptureFreshFrameIds>();
  if (!fresh || fresh->ids.empty()) return;
  const auto ids = fresh->ids;
  auto& pending = world.resource_mut<GpuCapturePendingMaterialRefresh>().ids;
  pending.insert(ids.begin(), ids.end());
  engine::app::request_next_frame(world);  // the refresh comes a frame later
}

void extract_render_registry(World& world) {
  const auto* registry = world.get_resource<GpuCaptureRegistry>();
  if (!registry) return;
  GpuCaptureRenderRegistry copy;
  for (const auto& e : registry->entries()) copy.entries.push_back({e.image, e.stream});
  world.insert_resource(std::move(copy));
}

// The newest frame of every capture onto its panel's image.
void prepare_gpu_textures(World& world) {
  if (!world.resource<GpuCaptureFreshFrameIds>().ids.empty()) {
    world.resource_mut<GpuCaptureFreshFrameIds>().ids.clear();
  }
  const auto* registry = world.get_resource<GpuCaptureRenderRegistry>();
  Renderer* renderer = renderer_of(world);
  if (!registry || !renderer) return;
  auto& state = world.resource_mut<GpuCaptureRenderState>();
  if (!state.setup_attempted) {
    state.setup_attempted = true;
    if (auto ok = platform::setup_gpu_capture(platform::gpu_capture_bridge_cell(), renderer->gpu());
        !ok) {
      log()->error("GPU capture disabled: {}", ok.error().text);
      return;
    }
  }
  // Panels that went: their GPU textures go too.
  for (auto it = state.imports.begin(); it != state.imports.end();) {
    const bool kept = std::any_of(registry->entries.begin(), registry->entries.end(),
                                  [&](const auto& e) { return e.image_id.value == it->first; });
    if (kept) {
      ++it;
      continue;
    }
    release_import(*renderer, it->second);
    state.retry.erase(it->first);
    it = state.imports.erase(it);
  }
  auto& fresh = world.resource_mut<GpuCaptureFreshFrameIds>().ids;
  for (const auto& entry : registry->entries) {
    const auto* stream = entry.stream.get();
    if (!stream) continue;
    const std::uint64_t id = entry.image_id.value;
    std::optional<CaptureFrame> newest;
    while (auto f = stream->frames().try_receive()) newest = std::move(*f);
    if (!newest) {
      if (auto r = state.retry.find(id); r != state.retry.end()) newest = r->second;
    }
    auto& imported = state.imports[id];
    if (newest && newest->texture != imported.texture) {
      const auto retried = state.retry.find(id);
      const bool again = retried != state.retry.end() && retried->second.texture == newest->texture;
      state.retry.erase(id);
      if (auto made = texture_from_shared_memory(*newest, *renderer, !again)) {
        if (imported.texture) release_import(*renderer, imported);
        imported = std::move(*made);
        fresh.insert(id);
        engine::app::request_next_frame(world);  // its material is refreshed two frames later
      } else if (!newest->texture->imported.load() && newest->width == newest->texture->width &&
                 newest->height == newest->texture->height) {
        state.retry[id] = *newest;
      }
    }
    if (!imported.texture) continue;
    if (!newest && !stream->worker_running() && stream->frames().len() == 0) {
      // The capture ended (its target went away): the panel shows its own image again instead
      // of the last frame, which would pass for a live one.
      release_import(*renderer, imported);
      state.retry.erase(id);
      continue;
    }
    std::optional<::platform::CaptureArea> changed;
    const auto slot = imported.texture->take_newest(&changed);
    if (!slot) continue;
    std::optional<VkRect2D> area;
    if (changed) {
      area =
          VkRect2D{{static_cast<std::int32_t>(changed->x), static_cast<std::int32_t>(changed->y)},
                   {changed->width, changed->height}};
    }
    renderer->show_external_image(entry.image_id, imported.ids[*slot], area);
    if (imported.shown) {
      // Back to the worker once the frames that drew it are done.
      renderer->return_external_image(
          imported.ids[*imported.shown],
          [texture = imported.texture, s = *imported.shown] { texture->release(s); });
    }
    imported.shown = slot;
  }
}

}  // namespace

void GpuCaptureRegistry::add(GpuCaptureEntry entry) { entries_.push_back(std::move(entry)); }

std::size_t GpuCaptureRegistry::remove_for_image(ImageId image) {
  const auto before = entries_.size();
  std::erase_if(entries_, [&](const auto& e) { return e.image == image; });
  return before - entries_.size();
}

void GpuCaptureRegistry::stop_all() {
  if (entries_.empty()) return;
  log()->info("Stopping {} GPU capture stream(s)", entries_.size());
  entries_.clear();
}

bool start_gpu_capture(World& world, CaptureRequest request,
                       const engine::assets::Handle<engine::render::Image>& image,
                       engine::assets::Handle<data::GpuPanelMaterial> material) {
  if (!world.has_resource<GpuCaptureRegistry>()) return false;
  std::shared_ptr<::platform::ScreenCapture> capture;
  if (const auto* source = world.get_resource<GpuCaptureSource>()) capture = source->capture;
  if (!capture) capture = ::platform::screen_capture();
  auto [frames_tx, frames_rx] = common_kox::make_channel<CaptureFrame>(kFrameChannelCapacity);
  // A new frame wakes a loop that sleeps, to be shown at its next refresh.
  engine::app::wake_on_arrival(world, frames_rx);
  auto worker =
      platform::spawn_capture_worker(std::move(request), std::move(frames_tx), std::move(capture),
                                     platform::gpu_capture_bridge_cell());
  world.resource_mut<GpuCaptureRegistry>().add(
      {image.id(), std::move(material),
       std::make_shared<GpuCaptureStream>(std::move(frames_rx), std::move(worker))});
  return true;
}

void GpuCapturePlugin::build(engine::app::App& app) {
  app.init_resource<GpuCaptureRegistry>();
  app.init_resource<GpuCapturePendingMaterialRefresh>();
  app.add_systems(engine::app::Update,
                  engine::app::system(trigger_material_refresh).named("trigger_material_refresh"));
  if (!app.world().has_resource<engine::render::RenderDevice>()) return;
  app.init_resource<GpuCaptureRenderRegistry>();
  app.init_resource<GpuCaptureFreshFrameIds>();
  app.init_resource<GpuCaptureRenderState>();
  // At the end of the frame, before it is drawn: first what crosses from the last frame, then
  // the registry, then the new frames.
  app.add_systems(engine::app::Last,
                  engine::app::system(sync_material_refresh_to_main_world)
                      .named("sync_material_refresh_to_main_world"),
                  engine::app::system(extract_render_registry).named("extract_render_registry"),
                  engine::app::system(prepare_gpu_textures).named("prepare_gpu_textures"));
}

}  // namespace xr_stage::gpu_capture
