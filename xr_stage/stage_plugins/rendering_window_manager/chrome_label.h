#pragma once
// Text on a chrome bar: the label's string rasterised with the default font into an image, shown
// on a quad of the label's entity.

#include <optional>

#include "engine/assets/assets.h"
#include "engine/ecs/world.h"
#include "engine/mesh/mesh.h"
#include "engine/render/image.h"
#include "xr_stage/stage_plugins/rendering_window_manager/chrome_bar.h"

namespace xr_stage::stage_plugins::rendering_window_manager {

/// The quad and image that show one label.
struct ChromeLabelQuad {
  engine::assets::Handle<engine::mesh::Mesh> mesh;
  engine::assets::Handle<engine::render::Image> image;
};

/// Lays out and rasterises the label; none without the default font or the text atlases, or for
/// a label without visible glyphs.
std::optional<ChromeLabelQuad> chrome_label_quad(engine::ecs::World& world,
                                                 const ChromeLabel& label);

}  // namespace xr_stage::stage_plugins::rendering_window_manager
