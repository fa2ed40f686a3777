#include "engine/mesh/mesh.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <fmt/format.h>

namespace engine::mesh {
namespace {

constexpr float pi = 3.14159265358979323846f;

tl::unexpected<MeshError> fail(MeshError::Kind kind, std::string text) {
  return tl::unexpected(MeshError{kind, std::move(text)});
}

}  // namespace

tl::expected<void, MeshError> Mesh::validate() const {
  const auto check = [&](std::size_t n, const char* name) -> tl::expected<void, MeshError> {
    if (n != 0 && n != positions.size()) {
      return fail(MeshError::Kind::AttributeLength,
                  fmt::format("mesh has {} {} for {} positions", n, name, positions.size()));
    }
    return {};
  };
  if (auto r = check(normals.size(), "normals"); !r) return r;
  if (auto r = check(uvs.size(), "uvs"); !r) return r;
  if (auto r = check(colors.size(), "colors"); !r) return r;
  for (std::size_t i = 0; i < indices.size(); ++i) {
    if (indices[i] >= positions.size()) {
      return fail(MeshError::Kind::IndexOutOfRange,
                  fmt::format("mesh index {} at {} is past its {} vertices", indices[i], i,
                              positions.size()));
    }
  }
  const std::size_t per = topology == Topology::Triangles ? 3 : 2;
  if (element_count() % per != 0) {
    return fail(MeshError::Kind::IncompletePrimitive,
                fmt::format("mesh has {} elements, not a multiple of {}", element_count(), per));
  }
  return {};
}

Aabb Mesh::compute_aabb() const {
  if (positions.empty()) return {};
  Aabb box{positions.front(), positions.front()};
  for (const auto& p : positions) {
    box.min = glm::min(box.min, p);
    box.max = glm::max(box.max, p);
  }
  return box;
}

void Mesh::compute_normals() {
  normals.assign(topology == Topology::Triangles ? positions.size() : 0, glm::vec3(0.0f));
  if (normals.empty()) return;
  for (std::size_t t = 0; t + 2 < element_count(); t += 3) {
    const auto a = element(t), b = element(t + 1), c = element(t + 2);
    if (a >= positions.size() || b >= positions.size() || c >= positions.size()) continue;
    // Unnormalised cross product: larger triangles weigh more.
    const glm::vec3 n = glm::cross(positions[b] - positions[a], positions[c] - positions[a]);
    normals[a] += n;
    normals[b] += n;
    normals[c] += n;
  }
  for (auto& n : normals) {
    const float len = glm::length(n);
    n = len > 0.0f ? n / len : glm::vec3(0.0f, 0.0f, 1.0f);
  }
}

Mesh circle(float radius, std::uint32_t segments) {
  Mesh m;
  m.positions.push_back({0, 0, 0});
  m.uvs.push_back({0.5f, 0.5f});
  for (std::uint32_t i = 0; i <= segments; ++i) {
    const float a =
        2.0f * std::numbers::pi_v<float> * static_cast<float>(i) / static_cast<float>(segments);
    m.positions.push_back({radius * std::cos(a), radius * std::sin(a), 0});
    m.uvs.push_back({0.5f + 0.5f * std::cos(a), 0.5f - 0.5f * std::sin(a)});
  }
  m.normals.assign(m.positions.size(), {0, 0, 1});
  for (std::uint32_t i = 1; i <= segments; ++i) m.indices.insert(m.indices.end(), {0, i, i + 1});
  return m;
}

Mesh rectangle(float width, float height) {
  const float x = width * 0.5f, y = height * 0.5f;
  Mesh m;
  m.positions = {{-x, y, 0.0f}, {x, y, 0.0f}, {x, -y, 0.0f}, {-x, -y, 0.0f}};
  m.normals.assign(4, glm::vec3(0.0f, 0.0f, 1.0f));
  m.uvs = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
  m.indices = {0, 3, 2, 0, 2, 1};
  return m;
}

Mesh sphere(float radius, std::uint32_t sectors, std::uint32_t stacks) {
  sectors = std::max<std::uint32_t>(sectors, 3);
  stacks = std::max<std::uint32_t>(stacks, 2);
  Mesh m;
  const std::size_t count = std::size_t{sectors + 1} * (stacks + 1);
  m.positions.reserve(count);
  m.normals.reserve(count);
  m.uvs.reserve(count);
  for (std::uint32_t k = 0; k <= stacks; ++k) {
    const float v = static_cast<float>(k) / static_cast<float>(stacks);
    const float theta = pi * v;  // from +y down to −y
    for (std::uint32_t s = 0; s <= sectors; ++s) {
      const float u = static_cast<float>(s) / static_cast<float>(sectors);
      const float phi = 2.0f * pi * u;
      const glm::vec3 n(std::sin(theta) * std::sin(phi), std::cos(theta),
                        -std::sin(theta) * std::cos(phi));
      m.positions.push_back(n * radius);
      m.normals.push_back(n);
      m.uvs.emplace_back(u, v);
    }
  }
  const std::uint32_t row = sectors + 1;
  for (std::uint32_t k = 0; k < stacks; ++k) {
    for (std::uint32_t s = 0; s < sectors; ++s) {
      const std::uint32_t a = k * row + s, b = a + row;
      // The pole rows would give zero-area triangles; leave them out.
      if (k != 0) m.indices.insert(m.indices.end(), {a, a + 1, b});
      if (k + 1 != stacks) m.indices.insert(m.indices.end(), {a + 1, b + 1, b});
    }
  }
  return m;
}

Mesh line_list(std::span<const LineSegment> segments) {
  Mesh m;
  m.topology = Topology::Lines;
  m.positions.reserve(segments.size() * 2);
  m.colors.reserve(segments.size() * 2);
  for (const auto& s : segments) {
    m.positions.push_back(s.start);
    m.positions.push_back(s.end);
    m.colors.push_back(s.color);
    m.colors.push_back(s.color);
  }
  return m;
}

Mesh line_list(std::span<const glm::vec3> points, glm::vec4 color) {
  Mesh m;
  m.topology = Topology::Lines;
  const std::size_t n = points.size() / 2 * 2;
  m.positions.assign(points.begin(), points.begin() + static_cast<std::ptrdiff_t>(n));
  m.colors.assign(n, color);
  return m;
}

}  // namespace engine::mesh
