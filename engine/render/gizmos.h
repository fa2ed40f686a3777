#pragma once
// Gizmos: lines drawn for one frame by every 3D camera, for debugging aids such as a grid.

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/color.h"

namespace engine::render {

/// Immediate-mode lines; a resource emptied at the start of each frame (First).
class Gizmos {
 public:
  struct Vertex {
    glm::vec3 position;
    glm::vec4 color;
  };

  void line(glm::vec3 a, glm::vec3 b, Color color) {
    vertices_.push_back({a, color.to_vec4()});
    vertices_.push_back({b, color.to_vec4()});
  }
  /// A square grid of `cells` × `cells` cells of `spacing` around `center`, in the plane spanned
  /// by `u` and `v` (unit vectors).
  void grid(glm::vec3 center, glm::vec3 u, glm::vec3 v, std::uint32_t cells, float spacing,
            Color color);
  /// Axis lines from `origin`: x red, y green, z blue.
  void axes(glm::vec3 origin, float length);
  /// An unrotated sphere drawn as its three great circles (in the xy, yz and zx planes), each of
  /// `resolution` segments (at least 3).
  void sphere(glm::vec3 center, float radius, Color color, std::uint32_t resolution);

  const std::vector<Vertex>& vertices() const { return vertices_; }
  void clear() { vertices_.clear(); }

 private:
  std::vector<Vertex> vertices_;
};

}  // namespace engine::render
