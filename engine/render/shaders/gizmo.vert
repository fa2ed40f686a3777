#version 450
#include "view.glsl"

layout(location = 0) in vec3 in_position;
layout(location = 1) in vec4 in_color;
layout(location = 0) out vec4 color;

void main() {
  color = in_color;
  gl_Position = view.view_proj * vec4(in_position, 1.0);
}
