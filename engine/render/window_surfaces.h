#pragma once
// The contract between a window system and the render layer: the window system puts a
// WindowSurfaces resource into the world before RenderPlugin is built, and the render layer
// makes swapchains for the windows that cameras target.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <vulkan/vulkan.h>
#include <tl/expected.hpp>

#include "engine/ecs/entity.h"

namespace engine::ecs {
class World;
}

namespace engine::render {

/// What the render layer needs of a window system. RenderPlugin fills it from engine/window
/// when the app has a window backend; a test may insert its own.
struct WindowSurfaces {
  /// Instance extensions the surfaces need (VK_KHR_surface and the platform's one).
  std::vector<std::string> instance_extensions;
  /// A new surface for the window entity; the render layer destroys it.
  std::function<tl::expected<VkSurfaceKHR, std::string>(ecs::World&, VkInstance, ecs::Entity)>
      create_surface;
  /// The window's drawable size in pixels; none while it has no drawable area or is gone.
  std::function<std::optional<VkExtent2D>(const ecs::World&, ecs::Entity)> framebuffer_size;
  /// Kept by the render layer while it has surfaces, so the window system outlives them.
  std::shared_ptr<const void> owner;
  /// The primary window, when there is one.
  std::function<std::optional<ecs::Entity>(ecs::World&)> primary_window;
};

}  // namespace engine::render
