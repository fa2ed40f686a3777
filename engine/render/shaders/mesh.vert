#version 450
#include "view.glsl"

layout(location = 0) in vec3 in_position;
layout(location = 1) in vec3 in_normal;
layout(location = 2) in vec2 in_uv;
layout(location = 3) in vec4 in_color;

layout(location = 0) out vec3 world_position;
layout(location = 1) out vec3 world_normal;
layout(location = 2) out vec2 uv;
layout(location = 3) out vec4 color;

void main() {
  vec4 p = mesh.model * vec4(in_position, 1.0);
  world_position = p.xyz;
  world_normal = normalize(transpose(inverse(mat3(mesh.model))) * in_normal);
  uv = in_uv;
  color = in_color;
  gl_Position = view.view_proj * p;
}
