#pragma once
// WindowPlugin's bookkeeping (a resource): which backend window and monitor belongs to which
// entity, and the settings each backend window was last given. Internal to engine/window.

#include <optional>
#include <unordered_map>
#include <vector>

#include "engine/ecs/entity.h"
#include "engine/window/backend.h"
#include "engine/window/window.h"

namespace engine::window::detail {

struct WindowRecord {
  BackendWindowId id = 0;
  /// What the backend was last told, or reported itself; the next sync sends only differences.
  WindowSpec applied;
  bool primary = false;
  /// Opening failed; not tried again for this entity.
  bool failed = false;
  std::optional<glm::vec2> last_cursor;
};

struct WindowRegistry {
  std::unordered_map<ecs::Entity, WindowRecord> windows;
  std::unordered_map<BackendWindowId, ecs::Entity> by_id;
  /// The monitors of the last sync, in the platform's order, with their entities.
  std::vector<std::pair<MonitorInfo, ecs::Entity>> monitors;
  bool monitors_dirty = true;

  const WindowRecord* open(ecs::Entity e) const {
    auto it = windows.find(e);
    return it == windows.end() || it->second.failed ? nullptr : &it->second;
  }
};

/// The monitor a selection names for `window` (Current: the one under the window's centre, else
/// the primary one); none when it names no monitor.
std::optional<BackendMonitorId> resolve_monitor(const WindowRegistry& registry,
                                                const MonitorSelection& selection,
                                                const Window& window);

}  // namespace engine::window::detail
