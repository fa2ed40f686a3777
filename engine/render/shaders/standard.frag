#version 450
#include "view.glsl"

layout(location = 0) in vec3 world_position;
layout(location = 1) in vec3 world_normal;
layout(location = 2) in vec2 uv;
layout(location = 3) in vec4 color;

layout(set = 1, binding = 0) uniform StandardMaterial {
  vec4 base_color;
  uint flags;
  float alpha_cutoff;
} material;
layout(set = 1, binding = 1) uniform sampler2D base_color_texture;

layout(location = 0) out vec4 out_color;

const uint TEXTURED = 1u;
const uint UNLIT = 2u;
const uint ALPHA_MASK = 4u;

void main() {
  vec4 c = material.base_color * color;
  if ((material.flags & TEXTURED) != 0u) c *= texture(base_color_texture, uv);
  if ((material.flags & ALPHA_MASK) != 0u && c.a < material.alpha_cutoff) discard;
  if ((material.flags & UNLIT) == 0u) {
    // A light at the camera: enough shading to read shapes without a light setup.
    vec3 to_eye = normalize(view.camera_position.xyz - world_position);
    c.rgb *= 0.25 + 0.75 * abs(dot(normalize(world_normal), to_eye));
  }
  out_color = c;
}
