#pragma once
// What every monitor or window panel knows about the picture it shows.

#include <cstdint>

#include "engine/assets/assets.h"
#include "engine/mesh/mesh.h"
#include "engine/render/image.h"
#include "shared/common_kox/data/rendering_window.h"

namespace xr_stage::data {

/// A panel showing a captured monitor or window.
struct VideoRendererInfo {
  common_kox::data::RenderingWindow rendering_window;
  /// The image the panel's capture fills.
  engine::assets::Handle<engine::render::Image> image;
  /// The panel's quad.
  engine::assets::Handle<engine::mesh::Mesh> mesh;
  float width = 0.0f;  // local units of the quad
  float height = 0.0f;
  std::uint32_t image_width = 0;  // pixels
  std::uint32_t image_height = 0;
};

}  // namespace xr_stage::data
