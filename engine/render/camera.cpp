#include "engine/render/camera.h"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/window_surfaces.h"

namespace engine::render {

glm::mat4 Projection::matrix(glm::vec2 size) const {
  if (const auto* c = std::get_if<CustomProjection>(&kind)) return c->clip_from_view;
  const float aspect = size.x > 0 && size.y > 0 ? size.x / size.y : 1.0f;
  glm::mat4 m;
  if (const auto* p = std::get_if<PerspectiveProjection>(&kind)) {
    const float a = size.x > 0 && size.y > 0 ? aspect : p->aspect_ratio;
    m = glm::perspectiveRH_ZO(p->fov, a, p->near, p->far);
  } else {
    const auto& o = std::get<OrthographicProjection>(kind);
    float w, h;
    if (o.pixel_scale) {
      w = size.x * o.scale;
      h = size.y * o.scale;
    } else {
      h = o.fixed_height * o.scale;
      w = h * aspect;
    }
    const float left = -w * o.viewport_origin.x, right = w * (1.0f - o.viewport_origin.x);
    const float bottom = -h * (1.0f - o.viewport_origin.y), top = h * o.viewport_origin.y;
    m = glm::orthoRH_ZO(left, right, bottom, top, o.near, o.far);
  }
  m[1][1] *= -1.0f;  // Vulkan's clip space has y pointing down
  return m;
}

std::optional<ecs::Entity> target_window(ecs::World& world, const RenderTarget& target) {
  const auto* w = std::get_if<RenderTarget::Window>(&target.target);
  if (!w) return std::nullopt;
  if (w->entity) return w->entity;
  const auto* surfaces = world.get_resource<WindowSurfaces>();
  if (!surfaces || !surfaces->primary_window) return std::nullopt;
  return surfaces->primary_window(world);
}

std::optional<glm::uvec2> target_size(ecs::World& world, const RenderTarget& target) {
  if (const auto* h = target.image_handle()) {
    const auto* images = world.get_resource<assets::Assets<Image>>();
    const Image* img = images ? images->get(*h) : nullptr;
    if (!img) return std::nullopt;
    return glm::uvec2(img->width, img->height);
  }
  if (const auto* t = target.texture_view_target()) {
    const auto* table = world.get_resource<ManualTextureViews>();
    const auto it = table ? table->views.find(t->handle) : decltype(table->views.end()){};
    if (!table || it == table->views.end()) return std::nullopt;
    return glm::uvec2(it->second.extent.width, it->second.extent.height);
  }
  const auto window = target_window(world, target);
  const auto* surfaces = world.get_resource<WindowSurfaces>();
  if (!window || !surfaces || !surfaces->framebuffer_size) return std::nullopt;
  const auto size = surfaces->framebuffer_size(world, *window);
  if (!size) return std::nullopt;
  return glm::uvec2(size->width, size->height);
}

void update_camera_targets(ecs::World& world) {
  struct Update {
    ecs::Entity entity;
    std::optional<glm::uvec2> size;
  };
  std::vector<Update> updates;
  for (auto [e, cam] : world.query<const Camera>()) {
    auto size = target_size(world, cam.target);
    if (size != cam.target_size) updates.push_back({e, size});
  }
  for (const auto& u : updates) {
    world.get_mut<Camera>(u.entity)->target_size = u.size;
    const auto* proj = world.get<Projection>(u.entity);
    if (!u.size || u.size->y == 0 || !proj) continue;
    if (std::holds_alternative<PerspectiveProjection>(proj->kind)) {
      std::get<PerspectiveProjection>(world.get_mut<Projection>(u.entity)->kind).aspect_ratio =
          static_cast<float>(u.size->x) / static_cast<float>(u.size->y);
    }
  }
}

std::optional<Ray3d> viewport_to_world(const Projection& projection, const glm::mat4& camera_world,
                                       glm::vec2 target_size, glm::vec2 point) {
  if (!(target_size.x > 0 && target_size.y > 0)) return std::nullopt;
  const glm::vec2 ndc = point / target_size * 2.0f - 1.0f;
  const glm::mat4 inv = camera_world * glm::inverse(projection.matrix(target_size));
  const glm::vec4 near = inv * glm::vec4(ndc, 0.0f, 1.0f);
  const glm::vec4 far = inv * glm::vec4(ndc, 1.0f, 1.0f);
  if (near.w == 0.0f || far.w == 0.0f) return std::nullopt;
  const glm::vec3 a = glm::vec3(near) / near.w;
  const glm::vec3 b = glm::vec3(far) / far.w;
  const glm::vec3 d = b - a;
  const float len = glm::length(d);
  if (!(len > 0.0f)) return std::nullopt;
  return Ray3d{a, d / len};
}

std::optional<glm::vec2> world_to_viewport(const Projection& projection,
                                           const glm::mat4& camera_world, glm::vec2 target_size,
                                           glm::vec3 world) {
  const glm::vec4 clip =
      projection.matrix(target_size) * glm::inverse(camera_world) * glm::vec4(world, 1.0f);
  if (clip.w <= 0.0f) return std::nullopt;
  const glm::vec2 ndc = glm::vec2(clip) / clip.w;
  return (ndc + 1.0f) * 0.5f * target_size;
}

}  // namespace engine::render
