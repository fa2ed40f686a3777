#version 450
// A web panel: the page's surface colour with the same rounded corners as the captured panels.
#include "view.glsl"
#include "panel_corners.glsl"

layout(location = 2) in vec2 uv;

layout(set = 1, binding = 0) uniform GpuPanelParams {
  float corner_radius;
  float aspect;
  vec2 pad;
} params;
layout(set = 1, binding = 1) uniform sampler2D page_texture;

layout(location = 0) out vec4 out_color;

void main() {
  out_color = round_corners(texture(page_texture, uv), uv, params.corner_radius, params.aspect);
}
