#version 450
#include "view.glsl"

layout(location = 0) in vec3 in_position;
layout(location = 1) in vec3 in_normal;
layout(location = 2) in vec2 in_uv;
layout(location = 3) in vec4 in_color;

// The direction from the sphere's centre in the sphere's own space: the image hangs on the
// sphere, and the sphere's placement turns, mirrors and moves both.
layout(location = 0) out vec3 direction;

void main() {
  direction = in_position;
  vec4 clip = view.view_proj * (mesh.model * vec4(in_position, 1.0));
  // Pinned just inside the far plane: the sphere is never clipped however large it is or
  // wherever the camera stands, and everything else is in front of it.
  gl_Position = vec4(clip.xy, clip.w * 0.99999, clip.w);
}
