#include "xr_stage/stage_plugins/immersive_environment/environment_material.h"

#include "xr_stage/stage_plugins/immersive_environment/shaders_gen.h"

namespace xr_stage::stage_plugins::immersive_environment {

engine::render::ShaderRef EnvironmentSphereMaterial::shader() {
  return {shaders::environment_sphere_vert, shaders::environment_sphere_frag};
}

engine::render::MaterialData EnvironmentSphereMaterial::describe() const {
  engine::render::MaterialData m;
  m.set_uniform(params);
  m.textures = {image.id()};
  m.alpha_mode = engine::render::AlphaMode::Opaque;
  m.double_sided = true;  // seen from inside, and mirrored by its placement
  m.depth_write = false;
  return m;
}

}  // namespace xr_stage::stage_plugins::immersive_environment
