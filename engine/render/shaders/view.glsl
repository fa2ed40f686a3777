// The engine's interface for mesh shaders: the camera in set 0, the model matrix as a push
// constant. A material's own block goes in set 1 at binding 0, its textures at bindings 1 and up.
layout(set = 0, binding = 0) uniform View {
  mat4 view_proj;
  mat4 view;
  mat4 projection;
  vec4 camera_position;  // world space; w is 1
  vec2 viewport_size;    // pixels
} view;

layout(push_constant) uniform MeshConstants {
  mat4 model;
} mesh;
