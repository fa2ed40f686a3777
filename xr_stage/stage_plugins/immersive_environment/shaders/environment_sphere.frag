#version 450
#include "view.glsl"

layout(location = 0) in vec3 direction;

layout(set = 1, binding = 0) uniform EnvironmentSphere {
  vec4 tint;
} material;
layout(set = 1, binding = 1) uniform sampler2D environment;

layout(location = 0) out vec4 out_color;

const float PI = 3.14159265358979;

void main() {
  vec3 d = normalize(direction);
  // Equirectangular lookup for a sphere that is mirrored in x when placed (its default
  // placement), so that from inside the image's centre lies ahead (-z) and its right half to
  // the right (+x).
  float u = 0.5 + atan(-d.x, -d.z) / (2.0 * PI);
  float v = acos(clamp(d.y, -1.0, 1.0)) / PI;
  out_color = vec4(textureLod(environment, vec2(u, v), 0.0).rgb * material.tint.rgb, 1.0);
}
