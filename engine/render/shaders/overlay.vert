#version 450
// Screen-space quads of the UI layer, in pixels from the top-left corner of the target.

layout(push_constant) uniform Screen {
  vec2 size;
} screen;

layout(location = 0) in vec2 in_position;
layout(location = 1) in vec2 in_uv;
layout(location = 2) in vec4 in_color;
layout(location = 3) in vec4 in_border_color;
layout(location = 4) in vec2 in_local;      // from the rectangle's centre, pixels
layout(location = 5) in vec2 in_half_size;
layout(location = 6) in vec4 in_radii;      // top-left, top-right, bottom-right, bottom-left
layout(location = 7) in vec2 in_params;     // border width, mode

layout(location = 0) out vec2 uv;
layout(location = 1) out vec4 color;
layout(location = 2) out vec4 border_color;
layout(location = 3) out vec2 local;
layout(location = 4) flat out vec2 half_size;
layout(location = 5) flat out vec4 radii;
layout(location = 6) flat out vec2 params;

void main() {
  uv = in_uv;
  color = in_color;
  border_color = in_border_color;
  local = in_local;
  half_size = in_half_size;
  radii = in_radii;
  params = in_params;
  gl_Position = vec4(in_position / screen.size * 2.0 - 1.0, 0.0, 1.0);
}
