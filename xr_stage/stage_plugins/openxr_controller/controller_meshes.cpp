#include "xr_stage/stage_plugins/openxr_controller/controller_meshes.h"

#include <array>
#include <cmath>

namespace xr_stage::stage_plugins::openxr_controller {

using engine::mesh::Mesh;

namespace {

void add_quad(Mesh& m, glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, glm::vec3 normal) {
  const auto base = static_cast<std::uint32_t>(m.positions.size());
  for (const glm::vec3 p : {a, b, c, d}) {
    m.positions.push_back(p);
    m.normals.push_back(normal);
  }
  m.uvs.insert(m.uvs.end(), {{0, 1}, {1, 1}, {1, 0}, {0, 0}});
  m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

}  // namespace

Mesh box_mesh(float x, float y, float z) {
  const glm::vec3 h{x / 2, y / 2, z / 2};
  Mesh m;
  // Each face counter-clockwise seen from outside.
  add_quad(m, {-h.x, -h.y, h.z}, {h.x, -h.y, h.z}, {h.x, h.y, h.z}, {-h.x, h.y, h.z}, {0, 0, 1});
  add_quad(m, {h.x, -h.y, -h.z}, {-h.x, -h.y, -h.z}, {-h.x, h.y, -h.z}, {h.x, h.y, -h.z},
           {0, 0, -1});
  add_quad(m, {h.x, -h.y, h.z}, {h.x, -h.y, -h.z}, {h.x, h.y, -h.z}, {h.x, h.y, h.z}, {1, 0, 0});
  add_quad(m, {-h.x, -h.y, -h.z}, {-h.x, -h.y, h.z}, {-h.x, h.y, h.z}, {-h.x, h.y, -h.z},
           {-1, 0, 0});
  add_quad(m, {-h.x, h.y, h.z}, {h.x, h.y, h.z}, {h.x, h.y, -h.z}, {-h.x, h.y, -h.z}, {0, 1, 0});
  add_quad(m, {-h.x, -h.y, -h.z}, {h.x, -h.y, -h.z}, {h.x, -h.y, h.z}, {-h.x, -h.y, h.z},
           {0, -1, 0});
  return m;
}

Mesh capped_cylinder(float radius, float half_height, std::uint32_t segments) {
  Mesh m;
  const float step = 2.0f * 3.14159265f / static_cast<float>(segments);
  auto ring = [&](std::uint32_t i) {
    const float a = step * static_cast<float>(i % segments);
    return glm::vec3(std::sin(a), 0.0f, std::cos(a));
  };
  for (std::uint32_t i = 0; i < segments; ++i) {
    const glm::vec3 n0 = ring(i), n1 = ring(i + 1);
    const glm::vec3 up{0, half_height, 0};
    const auto base = static_cast<std::uint32_t>(m.positions.size());
    for (const auto& [p, n] :
         std::array<std::pair<glm::vec3, glm::vec3>, 4>{{{n0 * radius - up, n0},
                                                         {n1 * radius - up, n1},
                                                         {n1 * radius + up, n1},
                                                         {n0 * radius + up, n0}}}) {
      m.positions.push_back(p);
      m.normals.push_back(n);
      m.uvs.push_back({0, 0});
    }
    m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    // The two caps, fanned from their centres.
    const auto cap = static_cast<std::uint32_t>(m.positions.size());
    for (const glm::vec3 p :
         {up, n0 * radius + up, n1 * radius + up, -up, n1 * radius - up, n0 * radius - up}) {
      m.positions.push_back(p);
      m.normals.push_back(p.y > 0 ? glm::vec3(0, 1, 0) : glm::vec3(0, -1, 0));
      m.uvs.push_back({0, 0});
    }
    m.indices.insert(m.indices.end(), {cap, cap + 1, cap + 2, cap + 3, cap + 4, cap + 5});
  }
  return m;
}

}  // namespace xr_stage::stage_plugins::openxr_controller
