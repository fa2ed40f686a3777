#pragma once
// What every monitor or window panel knows about the picture it shows.

#include <cstdint>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/assets/assets.h"
#include "engine/mesh/mesh.h"
#include "engine/render/image.h"
#include "shared/common_kox/data/rendering_window.h"

namespace xr_stage::data {

/// A panel showing a captured monitor or window (component of the panel's root entity).
struct VideoRendererInfo {
  /// A copy taken when the panel opened; its `id` names the panel's source.
  common_kox::data::RenderingWindow rendering_window;
  /// The image the panel's capture fills.
  engine::assets::Handle<engine::render::Image> image;
  /// The panel's own mesh; layouts replace it in place when size or curvature change.
  engine::assets::Handle<engine::mesh::Mesh> mesh;
  std::uint32_t pixel_width = 0;  // of the captured frame
  std::uint32_t pixel_height = 0;
  glm::vec2 size{0.0f};  // world units
  /// 0 flat, 1 half a cylinder.
  float curvature = 0.0f;
};

/// A panel's layout before the native-viewport fit scaled it.
struct NativeViewportBaseline {
  glm::vec2 size{0.0f};
  glm::vec3 translation{0.0f};
};

}  // namespace xr_stage::data
