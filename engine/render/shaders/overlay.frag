#version 450

layout(set = 0, binding = 0) uniform sampler2D image;

layout(location = 0) in vec2 uv;
layout(location = 1) in vec4 color;
layout(location = 2) in vec4 border_color;
layout(location = 3) in vec2 local;
layout(location = 4) flat in vec2 half_size;
layout(location = 5) flat in vec4 radii;
layout(location = 6) flat in vec2 params;

layout(location = 0) out vec4 out_color;

const float SOLID = 0.0;
const float IMAGE = 1.0;
const float MASK = 2.0;

// Signed distance to a rectangle with one radius per corner (negative inside).
float rounded_box(vec2 p, vec2 half_extent, vec4 r) {
  // y grows downwards: top corners have p.y < 0.
  float radius = p.x < 0.0 ? (p.y < 0.0 ? r.x : r.w) : (p.y < 0.0 ? r.y : r.z);
  radius = min(radius, min(half_extent.x, half_extent.y));
  vec2 q = abs(p) - half_extent + radius;
  return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - radius;
}

void main() {
  vec4 fill = color;
  float mode = params.y;
  if (mode == IMAGE) fill *= texture(image, uv);
  else if (mode == MASK) fill.a *= texture(image, uv).r;

  float d = rounded_box(local, half_size, radii);
  float border = params.x;
  if (border > 0.0) {
    // Inside the border band the border colour covers the fill.
    float inner = clamp(d + border + 0.5, 0.0, 1.0);
    fill = mix(fill, border_color, inner);
  }
  float coverage = clamp(0.5 - d, 0.0, 1.0);
  out_color = vec4(fill.rgb, fill.a * coverage);
}
