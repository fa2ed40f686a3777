#pragma once
// CPU-side mesh data: vertex attributes, indices and the primitive kind, with builders for the
// shapes the engine draws most (rectangles, spheres, line lists). Picking ray-casts against these
// and the render layer uploads them; nothing here touches the GPU.
//
// Axes: right-handed, y up. A rectangle lies in the xy plane and faces +z; texture coordinates
// put (0, 0) at the top-left corner (u to the right, v down), as images are stored.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <tl/expected.hpp>

namespace engine::mesh {

/// How the indices (or the vertices, when there are none) form primitives.
enum class Topology { Triangles, Lines };

/// A malformed mesh with its display text.
struct MeshError {
  enum class Kind { AttributeLength, IndexOutOfRange, IncompletePrimitive };
  Kind kind;
  std::string text;
};

/// Axis-aligned box around a mesh's positions.
struct Aabb {
  glm::vec3 min{0.0f};
  glm::vec3 max{0.0f};
  glm::vec3 center() const { return (min + max) * 0.5f; }
  glm::vec3 half_extents() const { return (max - min) * 0.5f; }
};

/// Vertex data of one mesh. Normals, uvs and colours are either empty or one per position;
/// without indices the vertices are taken in order. Colours are RGBA as displayed (0 to 1).
struct Mesh {
  Topology topology = Topology::Triangles;
  std::vector<glm::vec3> positions;
  std::vector<glm::vec3> normals;
  std::vector<glm::vec2> uvs;
  std::vector<glm::vec4> colors;
  std::vector<std::uint32_t> indices;

  std::size_t vertex_count() const { return positions.size(); }
  /// Indices when there are some, else vertex numbers in order.
  std::size_t element_count() const { return indices.empty() ? positions.size() : indices.size(); }
  /// The vertex of the n-th element (an index, or n itself for a mesh without indices).
  std::uint32_t element(std::size_t n) const {
    return indices.empty() ? static_cast<std::uint32_t>(n) : indices[n];
  }
  /// Triangles or line segments.
  std::size_t primitive_count() const {
    return element_count() / (topology == Topology::Triangles ? 3 : 2);
  }

  /// Checks attribute lengths, index range and whole primitives; the render layer and picking
  /// refuse a mesh that fails.
  tl::expected<void, MeshError> validate() const;
  /// The box around the positions; a zero box at the origin for an empty mesh.
  Aabb compute_aabb() const;
  /// Fills normals from the triangles (area-weighted, per vertex); lines get none.
  void compute_normals();
};

/// A rectangle of `width` × `height` centred at the origin in the xy plane, facing +z, two
/// triangles wound counter-clockwise seen from +z.
Mesh rectangle(float width, float height);
/// The unit square (a 1 × 1 rectangle).
inline Mesh quad() { return rectangle(1.0f, 1.0f); }
/// A filled circle in the XY plane facing +Z, a fan of `segments` triangles round its centre.
Mesh circle(float radius, std::uint32_t segments);

/// A UV sphere: `sectors` slices around y (at least 3) and `stacks` from pole to pole (at least
/// 2). u runs around from −z towards +x, v from the north pole (v = 0) to the south pole.
Mesh sphere(float radius, std::uint32_t sectors = 32, std::uint32_t stacks = 16);

/// One coloured line segment.
struct LineSegment {
  glm::vec3 start{0.0f};
  glm::vec3 end{0.0f};
  glm::vec4 color{1.0f};
};

/// A line list with one segment per entry, coloured per vertex.
Mesh line_list(std::span<const LineSegment> segments);
/// A line list through consecutive pairs of `points` (an odd last point is dropped), one colour.
Mesh line_list(std::span<const glm::vec3> points, glm::vec4 color);

}  // namespace engine::mesh
