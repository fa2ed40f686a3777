#pragma once
// GpuCapturePlugin: captures of monitors and windows into GPU textures, and the registry of the
// running capture streams. No capture is started yet; the registry already stops what it holds.

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "engine/app/app.h"
#include "engine/assets/assets.h"
#include "engine/render/image.h"

namespace xr_stage::stage_plugins {

/// One running capture; dropping it stops the capture.
class CaptureStream {
 public:
  virtual ~CaptureStream() = default;
};

/// The running capture streams, each tagged with the image it fills (a resource).
class GpuCaptureRegistry {
 public:
  using ImageId = engine::assets::AssetId<engine::render::Image>;

  void add(ImageId image, std::unique_ptr<CaptureStream> stream);
  /// Drops every stream that fills `image`; returns how many there were.
  std::size_t remove_for_image(ImageId image);
  /// Drops every stream, logging their number when there are any.
  void stop_all();
  std::size_t size() const { return streams_.size(); }

 private:
  std::vector<std::pair<ImageId, std::unique_ptr<CaptureStream>>> streams_;
};

class GpuCapturePlugin : public engine::app::Plugin {
 public:
  void build(engine::app::App& app) override;
};

}  // namespace xr_stage::stage_plugins
