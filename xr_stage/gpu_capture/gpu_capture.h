#pragma once
// GpuCapturePlugin: captures of monitors and windows into GPU textures. The registry holds the
// running capture streams, each tagged with the panel image it fills; at the end of every frame
// the newest frame of each stream is shown under that image's id (imported once per frame size),
// and two frames after a new import the panel's material is marked modified. A stream whose
// worker ended (its monitor or window went away) no longer shows its last frame: the panel shows
// its own image again.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "engine/app/app.h"
#include "engine/assets/assets.h"
#include "engine/render/image.h"
#include "platform/screen_capture.h"
#include "shared/common_kox/data/rendering_window.h"
#include "xr_stage/data/gpu_panel_material.h"
#include "xr_stage/gpu_capture/platform/gpu_capture_worker.h"

namespace xr_stage::gpu_capture {

/// A capture by a worker thread: its frames and the worker, which ends when this goes.
class GpuCaptureStream {
 public:
  GpuCaptureStream(platform::FrameReceiver frames, platform::CaptureWorker worker)
      : frames_(std::move(frames)), worker_(std::move(worker)) {}
  const platform::FrameReceiver& frames() const { return frames_; }
  bool worker_running() const { return worker_.running(); }

 private:
  platform::FrameReceiver frames_;
  platform::CaptureWorker worker_;  // last: stopped and joined before the channel goes
};

/// One captured panel: its image, its material and its stream.
struct GpuCaptureEntry {
  engine::assets::AssetId<engine::render::Image> image;
  engine::assets::Handle<data::GpuPanelMaterial> material;
  std::shared_ptr<GpuCaptureStream> stream;
};

/// The running capture streams, each tagged with the image it fills (a resource).
class GpuCaptureRegistry {
 public:
  using ImageId = engine::assets::AssetId<engine::render::Image>;

  void add(GpuCaptureEntry entry);
  /// Drops every stream that fills `image`; returns how many there were.
  std::size_t remove_for_image(ImageId image);
  /// Drops every stream, logging their number when there are any.
  void stop_all();
  std::size_t size() const { return entries_.size(); }
  const std::vector<GpuCaptureEntry>& entries() const { return entries_; }

 private:
  std::vector<GpuCaptureEntry> entries_;
};

/// Where captures come from (a resource; the process's facility unless a test puts one in).
struct GpuCaptureSource {
  std::shared_ptr<::platform::ScreenCapture> capture;
};

/// Image ids that got a new GPU texture this frame, and those whose material is to be refreshed.
struct GpuCaptureFreshFrameIds {
  std::set<std::uint64_t> ids;
};
struct GpuCapturePendingMaterialRefresh {
  std::set<std::uint64_t> ids;
};

/// Starts a worker for the request and registers its stream for the panel's image and material;
/// false (nothing registered) when the world has no registry.
bool start_gpu_capture(engine::ecs::World& world, platform::CaptureRequest request,
                       const engine::assets::Handle<engine::render::Image>& image,
                       engine::assets::Handle<data::GpuPanelMaterial> material);

class GpuCapturePlugin : public engine::app::Plugin {
 public:
  void build(engine::app::App& app) override;
};

}  // namespace xr_stage::gpu_capture
