#include "engine/render/material.h"

#include "engine/render/shaders_gen.h"

namespace engine::render {
namespace {

// std140 mirror of StandardMaterial in standard.frag.
struct StandardBlock {
  glm::vec4 base_color;
  std::uint32_t flags;
  float alpha_cutoff;
  float pad[2];
};
constexpr std::uint32_t textured = 1, unlit_flag = 2, alpha_mask = 4;

}  // namespace

ShaderRef StandardMaterial::shader() { return {{}, shaders::standard_frag}; }

MaterialData StandardMaterial::describe() const {
  MaterialData out;
  StandardBlock block{base_color.to_vec4(), 0, alpha_cutoff, {0, 0}};
  if (base_color_texture) {
    block.flags |= textured;
    out.textures.push_back(base_color_texture.id());
  }
  if (unlit) block.flags |= unlit_flag;
  if (alpha_mode == AlphaMode::Mask) block.flags |= alpha_mask;
  out.set_uniform(block);
  out.alpha_mode = alpha_mode;
  out.double_sided = double_sided;
  return out;
}

}  // namespace engine::render
