#pragma once
// What the renderer needs of a window entity: a Vulkan surface, the drawable size and the
// platform handle. All of them answer for open windows only (entities with BackendWindow).

#include <optional>
#include <string>
#include <vector>

#include <vulkan/vulkan.h>
#include <glm/glm.hpp>
#include <tl/expected.hpp>

#include "engine/ecs/world.h"
#include "engine/window/backend.h"

namespace engine::window {

/// Instance extensions that surfaces of the app's backend need; empty without a backend.
std::vector<std::string> vulkan_instance_extensions(const ecs::World& world);

/// A surface for the window; the caller owns it and destroys it before the instance (and before
/// the window closes: watch WindowClosed).
tl::expected<VkSurfaceKHR, WindowError> create_vulkan_surface(ecs::World& world, ecs::Entity window,
                                                              VkInstance instance);

/// The drawable size in pixels as the platform has it now.
std::optional<glm::uvec2> framebuffer_size(const ecs::World& world, ecs::Entity window);

/// The platform's handle of the window (GLFWwindow* under GLFW), or null.
void* native_window_handle(const ecs::World& world, ecs::Entity window);

}  // namespace engine::window
