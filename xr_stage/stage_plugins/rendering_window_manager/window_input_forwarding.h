#pragma once
// Input from the AR space to the real desktop: a pointer on a panel moves the desktop pointer
// onto the matching point of its monitor or window, and while a window panel holds the cursor
// lock the physical mouse and keyboard drive that window until Escape. Before anything is
// posted to a locked window, the window is checked to be the one the lock was taken on.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/app/app.h"
#include "engine/ecs/world.h"
#include "engine/input/mouse.h"
#include "platform/input_injection.h"
#include "shared/common_kox/data/rendering_window.h"
#include "xr_stage/input_simulation/input_simulation.h"

namespace xr_stage::stage_plugins::rendering_window_manager {

/// A key held down through the cursor lock, typed again at the desktop's rate.
struct RepeatingKey {
  input_simulation::sim_event::KeyPress press;
  platform::KeyRepeat repeat;
  std::chrono::steady_clock::time_point next;
};

/// The window the cursor lock drives, as it named itself when the lock was taken (a resource),
/// and what the lock holds for it.
struct LockedWindow {
  std::uint64_t handle = 0;
  platform::WindowIdentity identity;
  /// Where the pointer was on the primary window as the lock began, in logical pixels: it goes
  /// back there when the lock ends.
  std::optional<glm::vec2> pointer_before;
  /// The last key typed that repeats, while it stays down.
  std::optional<RepeatingKey> repeating;
  /// Keys left held again after they were typed: the press of each that comes back to the
  /// renderer before the key's release is not typed again.
  std::vector<input_simulation::SimKey> coming_back;
};

/// Whether the mouse button is bound as a hot key's mouse shortcut: it then acts as that hot
/// key alone, and clicks nothing in the AR space or in a locked window.
bool is_hot_key_button(const engine::ecs::World& world, engine::input::MouseButton button);

/// Told with a popup when the locked window stops being the one the lock was taken on.
inline constexpr std::string_view lock_lost_text =
    "The captured window has closed or changed; it no longer receives your input";
/// Told with a popup when a click on a window panel cannot reach its window.
inline constexpr std::string_view click_refused_text =
    "The captured window has closed or changed; the click was not sent";

/// What `handle` names now, when it names a window that can be told apart from a later one
/// with the same handle (it says its process, class or title).
std::optional<platform::WindowIdentity> identify_window(std::uint64_t handle);

/// Moves the real pointer onto `position` (pixels of the target) of a panel's target: a posted
/// move for an application window, the desktop pointer onto the monitor's pixel for a monitor.
void send_pointer_to_windows_app(engine::ecs::World& world,
                                 const common_kox::data::RenderingWindow& window,
                                 glm::vec2 position);

/// Locks and hides the primary window's cursor, or frees and shows it; nothing without one.
void grab_primary_cursor(engine::ecs::World& world, bool grabbed);

/// Ends the cursor lock: despawns its markers and gives the cursor back.
void release_cursor_lock(engine::ecs::World& world);

/// Releases the lock and tells the user why with a popup.
void release_cursor_lock_with_popup(engine::ecs::World& world, std::string_view text);

/// Adds forward_input_to_windows_app to the per-frame schedule, with the resources it needs.
void add_window_input_forwarding(engine::app::App& app);

}  // namespace xr_stage::stage_plugins::rendering_window_manager
