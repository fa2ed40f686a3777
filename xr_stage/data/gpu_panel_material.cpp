#include "xr_stage/data/gpu_panel_material.h"

#include <limits>

#include "xr_stage/data/shaders_gen.h"

namespace xr_stage::data {

engine::render::ShaderRef GpuPanelMaterial::shader() {
  return {{}, shaders::gpu_panel_material_frag};
}

engine::render::MaterialData GpuPanelMaterial::describe() const {
  engine::render::MaterialData m;
  m.set_uniform(params);
  m.textures = {texture.id()};
  // Opaque: the corners are cut by discarding, not blended.
  m.alpha_mode = engine::render::AlphaMode::Opaque;
  m.double_sided = true;  // a panel seen from behind is drawn mirrored
  return m;
}

GpuPanelParams panel_params(float width, float height, std::optional<float> corner_radius) {
  GpuPanelParams p;
  if (corner_radius) p.corner_radius = *corner_radius > 0.0f ? *corner_radius : 0.0f;  // NaN: 0
  p.aspect = height > std::numeric_limits<float>::epsilon() ? width / height : 1.0f;
  return p;
}

void GpuPanelMaterialPlugin::build(engine::app::App& app) {
  engine::render::register_material<GpuPanelMaterial>(app);
}

}  // namespace xr_stage::data
