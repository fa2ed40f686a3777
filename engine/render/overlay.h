#pragma once
// Screen-space drawing over a camera's target: the UI layer and text hand the render layer
// rectangles in target pixels (origin top-left), drawn in the order given after the camera's
// meshes. Pass hooks let other GPU users (the immediate-mode GUI) record into the same pass.

#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

#include <vulkan/vulkan.h>
#include <glm/glm.hpp>

#include "engine/assets/assets.h"
#include "engine/ecs/world.h"
#include "engine/render/color.h"
#include "engine/render/image.h"

namespace engine::render {

/// How an overlay rectangle uses its image.
enum class OverlayMode : std::uint8_t { Solid, Image, Mask };

/// One rectangle: fill (times the image, or with the image's first channel as coverage for
/// Mask), rounded corners and an inner border.
struct OverlayQuad {
  glm::vec2 min{0.0f};
  glm::vec2 max{0.0f};
  Color color = Color::white();
  Color border_color = Color::none();
  float border_width = 0.0f;
  glm::vec4 radii{0.0f};  // top-left, top-right, bottom-right, bottom-left, pixels
  OverlayMode mode = OverlayMode::Solid;
  assets::AssetId<Image> image{};
  glm::vec4 uv{0.0f, 0.0f, 1.0f, 1.0f};  // u0, v0, u1, v1
  /// Pixels outside this rectangle are not drawn (min, max); none draws everywhere.
  std::optional<glm::vec4> clip;
  /// Drawn after the pass hooks, over the immediate-mode GUI's windows.
  bool above_gui = false;
  friend bool operator==(const OverlayQuad&, const OverlayQuad&) = default;
};

/// Overlay rectangles per camera for this frame; emptied at the start of each frame (First).
struct OverlayDrawLists {
  std::unordered_map<ecs::Entity, std::vector<OverlayQuad>> by_camera;
  /// Images that pass hooks draw this frame (Renderer::draw_overlay): uploaded like the others.
  std::vector<assets::AssetId<Image>> extra_images;
  /// Boxes (min, max) drawn over the GUI's windows, per camera: the GUI does not take the
  /// pointer there.
  std::unordered_map<ecs::Entity, std::vector<glm::vec4>> above_gui_boxes;
  void push(ecs::Entity camera, const OverlayQuad& q) { by_camera[camera].push_back(q); }
};

/// What a pass hook may use while a camera's render pass is open.
struct PassContext {
  VkCommandBuffer cmd = VK_NULL_HANDLE;
  ecs::Entity camera;
  VkRenderPass render_pass = VK_NULL_HANDLE;
  VkFormat format = VK_FORMAT_UNDEFINED;
  VkExtent2D extent{0, 0};
  /// The part of the target this pass draws (the whole of it unless only a part changed); a
  /// recorder draws nothing outside it.
  VkRect2D area{{0, 0}, {0, 0}};
};

/// Recorders run at the end of every camera pass, after the overlay, in the order added;
/// `below_stacked` ones after the scene's meshes, before the GuiStacked meshes.
struct PassHooks {
  std::vector<std::function<void(ecs::World&, const PassContext&)>> hooks;
  std::vector<std::function<void(ecs::World&, const PassContext&)>> below_stacked;
};

}  // namespace engine::render
