#pragma once
// HandGesturePlugin: the hands seen by the passthrough camera as desktop input. A thumbs up held
// recenters; a pinch clicks where the OS cursor is, or, away from every panel, brings the cursor
// back to the AR space; the index fingertip over a panel moves the cursor on that panel's monitor
// or window; a victory sign moved up or down scrolls. Each gesture has its own switch.

#include <cstdint>
#include <map>
#include <optional>

#include <glm/vec2.hpp>

#include "engine/app/app.h"
#include "engine/ecs/world.h"
#include "shared/common_kox/data/rendering_window.h"

namespace xr_stage::stage_plugins::hand_gesture {

/// Per hand position in the list: how long the thumbs up has been held and lost.
struct HandGestureEngineState {
  std::map<std::size_t, float> thumbs_up_hold_secs;
  std::map<std::size_t, float> thumbs_up_release_secs;
  float last_recenter_secs = 0.0f;
};

enum class VictoryScrollLock : std::uint8_t { Neutral, LockedUp, LockedDown };

struct HandPinchManipulationState {
  /// A pinch was acted on and has not ended: one pinch acts once.
  bool pinch_active = false;
  std::size_t victory_hand = 0;
  glm::vec2 victory_last_center{0.0f};
  float victory_travel = 0.0f;  // pixels while neutral, positive upwards
  float victory_still_secs = 0.0f;
  std::optional<VictoryScrollLock> victory_lock;  // none: no victory hand followed
};

/// Its systems run only while the persisted hand-tracking settings have `enabled`.
class HandGesturePlugin : public engine::app::Plugin {
 public:
  void build(engine::app::App& app) override;
};

void process_hand_gestures(engine::ecs::World& world);
void process_hand_pinch_click(engine::ecs::World& world);
void process_hand_victory_scroll(engine::ecs::World& world);
void process_hand_pointer_hover(engine::ecs::World& world);

/// A left press and release where the OS cursor is; a refused step prints the error line and the
/// next step still runs.
void left_click();
/// One wheel turn of these notches (positive vertical scrolls up); nothing when both are 0.
void scroll_wheel(std::int64_t horizontal, std::int64_t vertical);
/// The OS cursor in virtual-desktop pixels, none when it cannot be read.
std::optional<glm::dvec2> os_cursor_position();
/// The OS cursor and the keyboard focus go back to the AR-space window.
void move_cursor_back_to_ar_space(engine::ecs::World& world);
/// Whether the desktop point lies on the monitor or window that `window` shows.
bool cursor_on_rendering_window(const common_kox::data::RenderingWindow& window, double x,
                                double y);

}  // namespace xr_stage::stage_plugins::hand_gesture
