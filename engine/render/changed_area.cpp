// Frames in which only the pictures of imported textures changed (a captured monitor where a
// video plays, a typed line) are drawn again only where those changes show on the window: on
// the CPU rasteriser the cost of a frame follows the pixels drawn. A window's images keep what
// was last drawn into them, so each is drawn where the frames since its last draw changed.

#include <algorithm>
#include <cmath>

#include "engine/assets/assets.h"
#include "engine/render/renderer_state.h"
#include "engine/transform/transform.h"

namespace engine::render {
namespace {

// The draws a window's image remembers, and the pixels a change is widened by (filtering,
// anti-aliased edges and rounding).
constexpr std::size_t kRememberedDraws = 8;
constexpr float kMargin = 2.0f;
// Above this share of the target the whole is drawn: a part saves little there.
constexpr double kMostShare = 0.6;

struct Box {
  glm::vec2 min{INFINITY};
  glm::vec2 max{-INFINITY};
  bool empty() const { return !(min.x < max.x && min.y < max.y); }
  void add(glm::vec2 p) {
    min = glm::min(min, p);
    max = glm::max(max, p);
  }
  void add(const Box& b) {
    if (b.empty()) return;
    add(b.min);
    add(b.max);
  }
  Box cut(const Box& b) const { return {glm::max(min, b.min), glm::min(max, b.max)}; }
};

Box box_of(const VkRect2D& r) {
  return {glm::vec2(r.offset.x, r.offset.y),
          glm::vec2(r.offset.x + static_cast<float>(r.extent.width),
                    r.offset.y + static_cast<float>(r.extent.height))};
}

VkRect2D rect_of(const Box& b) {
  if (b.empty()) return {{0, 0}, {0, 0}};
  const auto x0 = static_cast<std::int32_t>(std::floor(b.min.x));
  const auto y0 = static_cast<std::int32_t>(std::floor(b.min.y));
  const auto x1 = static_cast<std::int32_t>(std::ceil(b.max.x));
  const auto y1 = static_cast<std::int32_t>(std::ceil(b.max.y));
  return {{x0, y0}, {static_cast<std::uint32_t>(x1 - x0), static_cast<std::uint32_t>(y1 - y0)}};
}

// Where the part `changed` (in uv) of one mesh's picture lands in target pixels; false when it
// cannot be told (a point behind the camera).
bool project_change(const mesh::Mesh& m, const glm::mat4& clip_from_model, glm::vec2 size,
                    const Box& changed, Box& out) {
  const auto to_pixels = [&](glm::vec3 p, glm::vec2& px) {
    const glm::vec4 c = clip_from_model * glm::vec4(p, 1.0f);
    if (!(c.w > 1e-4f)) return false;
    px = (glm::vec2(c) / c.w * 0.5f + 0.5f) * size;
    return true;
  };
  for (std::size_t t = 0; t < m.primitive_count(); ++t) {
    const std::uint32_t i[3] = {m.element(3 * t), m.element(3 * t + 1), m.element(3 * t + 2)};
    const glm::vec2 uv[3] = {m.uvs[i[0]], m.uvs[i[1]], m.uvs[i[2]]};
    Box uv_box;
    for (const auto& u : uv) uv_box.add(u);
    const Box part = uv_box.cut(changed);
    // A triangle whose uvs span no area is kept whole when it touches the change.
    const bool touches = part.min.x <= part.max.x && part.min.y <= part.max.y;
    if (!touches) continue;
    Box triangle;
    for (const auto i_ : i) {
      glm::vec2 px;
      if (!to_pixels(m.positions[i_], px)) return false;
      triangle.add(px);
    }
    // The part's corners through the triangle's own uv-to-position map, which holds over its
    // plane: the triangle's changed pixels lie within them and within the triangle.
    const glm::vec2 e1 = uv[1] - uv[0], e2 = uv[2] - uv[0];
    const float det = e1.x * e2.y - e1.y * e2.x;
    if (std::abs(det) < 1e-12f) {
      out.add(triangle);
      continue;
    }
    const glm::vec3 p0 = m.positions[i[0]];
    const glm::vec3 d1 = m.positions[i[1]] - p0, d2 = m.positions[i[2]] - p0;
    Box mapped;
    for (const glm::vec2 corner : {part.min, part.max, glm::vec2(part.min.x, part.max.y),
                                   glm::vec2(part.max.x, part.min.y)}) {
      const glm::vec2 r = corner - uv[0];
      const float a = (r.x * e2.y - r.y * e2.x) / det;
      const float b = (e1.x * r.y - e1.y * r.x) / det;
      glm::vec2 px;
      if (!to_pixels(p0 + a * d1 + b * d2, px)) return false;
      mapped.add(px);
    }
    out.add(mapped.cut(triangle));
  }
  return true;
}

}  // namespace

std::optional<VkRect2D> united(std::optional<VkRect2D> a, std::optional<VkRect2D> b) {
  if (!a || !b) return std::nullopt;
  Box box = box_of(*a);
  box.add(box_of(*b));
  return rect_of(box);
}

std::optional<VkRect2D> Renderer::State::changed_area(ecs::World& world, ecs::Entity camera,
                                                      VkExtent2D extent,
                                                      const std::vector<DrawRequest>& draws) const {
  if (external_changes.empty() || !world.has<Camera3d>(camera)) return std::nullopt;
  const auto* meshes = world.get_resource<assets::Assets<mesh::Mesh>>();
  const auto* registry = world.get_resource<MaterialRegistry>();
  if (!meshes || !registry) return std::nullopt;
  const glm::vec2 size(extent.width, extent.height);
  const auto* projection_component = world.get<Projection>(camera);
  const Projection projection = projection_component ? *projection_component : Projection{};
  const glm::mat4 view_proj =
      projection.matrix(size) * glm::inverse(world.get<transform::GlobalTransform>(camera)->matrix);
  // A changed image must be drawn by plain meshes only; one that no draw uses shows nowhere.
  Box area;
  for (const auto& r : draws) {
    for (const auto& texture : r.material.textures) {
      auto change = external_changes.find(texture.value);
      if (change == external_changes.end()) continue;
      if (!change->second) return std::nullopt;
      const GpuTexture* t = shown_external(texture.value);
      const mesh::Mesh* m = meshes->get(r.mesh);
      if (!t || !m || m->topology != mesh::Topology::Triangles ||
          m->uvs.size() != m->positions.size() || r.material_type >= registry->types.size() ||
          !registry->types[r.material_type].shader.vertex.empty()) {
        return std::nullopt;
      }
      // One texel more on each side: linear filtering reads the neighbours.
      const glm::vec2 texels(t->image.extent.width, t->image.extent.height);
      Box changed = box_of(*change->second);
      changed = {(changed.min - 1.0f) / texels, (changed.max + 1.0f) / texels};
      if (!project_change(*m, view_proj * r.model, size, changed, area)) return std::nullopt;
    }
  }
  area = {area.min - kMargin, area.max + kMargin};
  area = area.cut({glm::vec2(0.0f), size});
  // A render pass draws at least one pixel.
  return area.empty() ? VkRect2D{{0, 0}, {1, 1}} : rect_of(area);
}

std::optional<VkRect2D> area_to_draw(Swapchain& sc, std::optional<VkRect2D> change) {
  const std::uint64_t draw = ++sc.draws;
  sc.changes.emplace_back(draw, change);
  while (sc.changes.size() > kRememberedDraws) sc.changes.pop_front();
  if (sc.drawn_in.size() != sc.images.size()) sc.drawn_in.assign(sc.images.size(), 0);
  std::uint64_t& last = sc.drawn_in[sc.image_index];
  const std::uint64_t since = std::exchange(last, draw);
  // Every draw since this image's last must be remembered, each with a known change.
  if (since == 0 || sc.changes.front().first > since + 1) return std::nullopt;
  Box area;
  for (const auto& [at, changed] : sc.changes) {
    if (at <= since) continue;
    if (!changed) return std::nullopt;
    area.add(box_of(*changed));
  }
  const double share = area.empty() ? 0.0
                                    : double(area.max.x - area.min.x) * (area.max.y - area.min.y) /
                                          (double(sc.extent.width) * sc.extent.height);
  if (share > kMostShare) return std::nullopt;
  return area.empty() ? VkRect2D{{0, 0}, {1, 1}} : rect_of(area);
}

}  // namespace engine::render
