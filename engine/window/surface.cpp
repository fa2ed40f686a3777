#include "engine/window/surface.h"

#include "engine/window/registry.h"
#include "engine/window/window_plugin.h"

namespace engine::window {
namespace {

struct Target {
  WindowBackend* backend = nullptr;
  BackendWindowId id = 0;
};

Target find(const ecs::World& world, ecs::Entity window) {
  const auto* backend = world.get_resource<WindowBackendResource>();
  const auto* registry = world.get_resource<detail::WindowRegistry>();
  if (!backend || !backend->backend || !registry) return {};
  const auto* record = registry->open(window);
  if (!record || !world.is_alive(window)) return {};
  return {backend->backend.get(), record->id};
}

}  // namespace

std::vector<std::string> vulkan_instance_extensions(const ecs::World& world) {
  const auto* backend = world.get_resource<WindowBackendResource>();
  if (!backend || !backend->backend) return {};
  return backend->backend->vulkan_instance_extensions();
}

tl::expected<VkSurfaceKHR, WindowError> create_vulkan_surface(ecs::World& world, ecs::Entity window,
                                                              VkInstance instance) {
  const Target t = find(world, window);
  if (!t.backend) {
    return tl::unexpected(WindowError{WindowError::Kind::UnknownWindow,
                                      fmt::format("entity {} has no open window", window)});
  }
  return t.backend->create_vulkan_surface(t.id, instance);
}

std::optional<glm::uvec2> framebuffer_size(const ecs::World& world, ecs::Entity window) {
  const Target t = find(world, window);
  if (!t.backend) return std::nullopt;
  return t.backend->framebuffer_size(t.id);
}

void* native_window_handle(const ecs::World& world, ecs::Entity window) {
  const Target t = find(world, window);
  return t.backend ? t.backend->native_handle(t.id) : nullptr;
}

}  // namespace engine::window
