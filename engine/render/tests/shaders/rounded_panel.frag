#version 450
// A test material: one colour, corners rounded in texture space, outside of them transparent.
#include "view.glsl"

layout(location = 2) in vec2 uv;

layout(set = 1, binding = 0) uniform RoundedPanel {
  vec4 color;
  vec2 size;      // the panel's width and height, world units
  float radius;   // world units
} panel;

layout(location = 0) out vec4 out_color;

void main() {
  vec2 p = (uv - 0.5) * panel.size;
  vec2 q = abs(p) - panel.size * 0.5 + panel.radius;
  float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - panel.radius;
  if (d > 0.0) discard;
  out_color = panel.color;
}
