#pragma once
// Cameras: what an entity with Camera and a GlobalTransform sees (Projection) and where it draws
// (RenderTarget: a window or an image). Cameras draw in ascending `order`; each clears its target
// first unless its ClearColorConfig says none. A camera looks along its local −z.

#include <cstdint>
#include <map>
#include <optional>
#include <variant>

#include <vulkan/vulkan.h>
#include <glm/glm.hpp>

#include "engine/assets/assets.h"
#include "engine/ecs/world.h"
#include "engine/render/color.h"
#include "engine/render/image.h"

namespace engine::render {

/// The clear colour of cameras that do not choose their own (a resource).
struct ClearColor {
  Color color = Color::rgba(0.17f, 0.17f, 0.17f, 1.0f);
};

/// How a camera treats its target before drawing.
struct ClearColorConfig {
  enum class Mode { Default, Custom, None };
  Mode mode = Mode::Default;
  Color color;

  static ClearColorConfig default_color() { return {}; }
  static ClearColorConfig custom(Color c) { return {Mode::Custom, c}; }
  /// Draw over what earlier cameras left.
  static ClearColorConfig none() { return {Mode::None, {}}; }
};

/// One layer of an image that someone else made (an XR runtime's swapchain), drawn into through a
/// single-layer view. Between frames it rests in COLOR_ATTACHMENT_OPTIMAL.
struct ManualTextureView {
  VkImage image = VK_NULL_HANDLE;
  std::uint32_t layer = 0;
  VkFormat format = VK_FORMAT_UNDEFINED;  // of the view: a format the image may be viewed as
  VkExtent2D extent{0, 0};
};

/// Manually supplied texture views by handle (a resource), named by RenderTarget::texture_view.
struct ManualTextureViews {
  std::map<std::uint32_t, ManualTextureView> views;
};

/// Where a camera draws: a window entity (none: the primary window), an image asset, or a
/// manually supplied texture view.
struct RenderTarget {
  struct Window {
    std::optional<ecs::Entity> entity;
  };
  struct ImageTarget {
    assets::Handle<Image> image;
  };
  struct TextureView {
    std::uint32_t handle = 0;
  };
  std::variant<Window, ImageTarget, TextureView> target = Window{};

  static RenderTarget primary_window() { return {Window{}}; }
  static RenderTarget window(ecs::Entity e) { return {Window{e}}; }
  static RenderTarget image(assets::Handle<Image> h) { return {ImageTarget{std::move(h)}}; }
  static RenderTarget texture_view(std::uint32_t handle) { return {TextureView{handle}}; }
  const TextureView* texture_view_target() const { return std::get_if<TextureView>(&target); }
  const assets::Handle<Image>* image_handle() const {
    const auto* t = std::get_if<ImageTarget>(&target);
    return t ? &t->image : nullptr;
  }
};

/// A camera. `target_size` is kept up to date by the render layer (pixels; none while the
/// target does not exist).
struct Camera {
  std::int32_t order = 0;
  bool is_active = true;
  ClearColorConfig clear_color;
  RenderTarget target;
  /// Accepted for compatibility; targets keep 8 bits per channel.
  bool hdr = false;
  std::optional<glm::uvec2> target_size;
};

/// A perspective projection; `fov` is the vertical field of view in radians. The aspect ratio
/// follows the target's size once the render layer knows it.
struct PerspectiveProjection {
  float fov = 0.7853982f;
  float aspect_ratio = 1.0f;
  float near = 0.1f;
  float far = 1000.0f;
};

/// An orthographic projection. With `pixel_scale` one world unit is `scale` pixels' worth of
/// the target (scale 1: one unit per pixel); otherwise the view is `fixed_height` units high.
struct OrthographicProjection {
  float near = -1000.0f;
  float far = 1000.0f;
  float scale = 1.0f;
  bool pixel_scale = true;
  float fixed_height = 2.0f;
  /// Which point of the target the camera's position shows: (0.5, 0.5) the centre.
  glm::vec2 viewport_origin{0.5f, 0.5f};
};

/// A projection given as its matrix, in the engine's clip conventions (Vulkan: y down, depth 0..1);
/// it does not follow the target's size.
struct CustomProjection {
  glm::mat4 clip_from_view{1.0f};
};

/// The projection of a camera.
struct Projection {
  std::variant<PerspectiveProjection, OrthographicProjection, CustomProjection> kind =
      PerspectiveProjection{};

  static Projection perspective(PerspectiveProjection p) { return {p}; }
  static Projection orthographic(OrthographicProjection p) { return {p}; }
  static Projection custom(glm::mat4 clip_from_view) { return {CustomProjection{clip_from_view}}; }
  /// Clip from view space for a target of `size` pixels, Vulkan conventions (y down, depth 0..1).
  glm::mat4 matrix(glm::vec2 size) const;
};

/// Marks a camera that draws 3D meshes (cameras without it draw only overlays).
struct Camera3d {};

/// The window a target names (the primary window for a window target without an entity).
std::optional<ecs::Entity> target_window(ecs::World& world, const RenderTarget& target);
/// The target's size in pixels: the image's size, or the window's drawable size as the window
/// system tells it (WindowSurfaces); none while it is unknown.
std::optional<glm::uvec2> target_size(ecs::World& world, const RenderTarget& target);
/// Keeps Camera::target_size and perspective aspect ratios in step with the targets (PostUpdate;
/// runs without a GPU too, so picking has sizes in a headless app).
void update_camera_targets(ecs::World& world);

/// A ray in world space.
struct Ray3d {
  glm::vec3 origin{0.0f};
  glm::vec3 direction{0.0f, 0.0f, -1.0f};  // unit length
};

/// The world-space ray through a point of the target (pixels from the top-left corner); none
/// for a target of zero size.
std::optional<Ray3d> viewport_to_world(const Projection& projection, const glm::mat4& camera_world,
                                       glm::vec2 target_size, glm::vec2 point);
/// Where a world point lands on the target (pixels from the top-left), none behind the camera.
std::optional<glm::vec2> world_to_viewport(const Projection& projection,
                                           const glm::mat4& camera_world, glm::vec2 target_size,
                                           glm::vec3 world);

}  // namespace engine::render
