#pragma once
// The renderer's keyboard and mouse controls, kept in "ar_space_keybindings": the key chord of
// each controller action, the mouse buttons that grab the view, and the movement speeds.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/input/button_input.h"
#include "engine/input/key_code.h"
#include "shared/common_kox/json/schema.h"
#include "xr_stage/data/enum_map_json.h"
#include "xr_stage/data/input_json.h"

namespace xr_stage::data {

/// Resource name of the key bindings; the file is this name followed by ".json".
inline constexpr std::string_view kInputControllerResourceName = "ar_space_keybindings";

/// The controller actions, in index order.
enum class InputControllerAction : std::uint8_t {
  Forward,
  Back,
  Left,
  Right,
  Up,
  Down,
  Run,
  Recenter,
  StartCalibration,
  CurvatureIncrease,
  CurvatureDecrease,
  SyncDisplaysPositions,
  ToggleMenu,
  ToggleAppsDrawer,
};

inline constexpr std::size_t kInputControllerActionCount = 14;

constexpr std::array<std::string_view, kInputControllerActionCount> json_names(
    InputControllerAction) {
  return {"Forward",
          "Back",
          "Left",
          "Right",
          "Up",
          "Down",
          "Run",
          "Recenter",
          "StartCalibration",
          "CurvatureIncrease",
          "CurvatureDecrease",
          "SyncDisplaysPositions",
          "ToggleMenu",
          "ToggleAppsDrawer"};
}

/// Every action, in index order.
std::array<InputControllerAction, kInputControllerActionCount> all_input_controller_actions();

/// The default chord of one action: one key, or a modifier then a key for the two toggles.
std::vector<engine::input::KeyCode> default_bindings(InputControllerAction action);

/// A chord per action; the keys of a chord keep the order they were given in.
using KeyBindings = std::map<InputControllerAction, std::vector<engine::input::KeyCode>>;

/// Every action with its default chord.
KeyBindings default_key_bindings();

/// The key bindings, view-grab buttons and speeds. A default-made record is the default.
struct InputController {
  KeyBindings key_bindings = default_key_bindings();
  engine::input::MouseButton mouse_key_grab_to_move = engine::input::MouseButton::Left;
  engine::input::MouseButton mouse_key_grab_to_rotate = engine::input::MouseButton::Right;
  float sensitivity = 1.0f;            // factor on mouse motion while grabbing to move
  float rotation_sensitivity = 0.02f;  // factor on mouse motion for turning
  float walk_speed = 5.0f;             // world units per second
  float run_speed = 15.0f;             // world units per second while the Run chord is held

  /// Gives every action without an entry its default chord; an entry that exists, an empty one
  /// included, stays. True when at least one entry was added.
  bool add_missing_default_bindings();

  static auto json_schema() {
    using S = InputController;
    namespace json = common_kox::json;
    return json::record("InputController", json::field("key_bindings", &S::key_bindings),
                        json::field("mouse_key_grab_to_move", &S::mouse_key_grab_to_move),
                        json::field("mouse_key_grab_to_rotate", &S::mouse_key_grab_to_rotate),
                        json::field("sensitivity", &S::sensitivity),
                        json::field("rotation_sensitivity", &S::rotation_sensitivity),
                        json::field("walk_speed", &S::walk_speed),
                        json::field("run_speed", &S::run_speed));
  }
  bool operator==(const InputController&) const = default;
};

/// The key is held, or was down for a part of this frame: it went down (a key tapped between
/// two frames is down and up again by the time the frame sees it) or up in it (a chord's
/// modifier let go right after the key it modifies, within the same frame).
inline bool held_in_frame(const engine::input::ButtonInput<engine::input::KeyCode>& keys,
                          const engine::input::KeyCode& key) {
  return keys.pressed(key) || keys.just_pressed(key) || keys.just_released(key);
}

/// The action fires this frame: every key of its chord is held (or went down and up again within
/// the frame) and one of them went down now. An action without an entry or with an empty chord
/// never fires.
bool bindings_pressed(const KeyBindings& bindings, InputControllerAction action,
                      const engine::input::ButtonInput<engine::input::KeyCode>& keys);

/// Every key of the action's chord is held. An empty chord is never held: an action saved
/// without keys would otherwise act on its own (an empty Forward would walk the camera away).
bool bindings_held(const KeyBindings& bindings, InputControllerAction action,
                   const engine::input::ButtonInput<engine::input::KeyCode>& keys);

/// A copy of the action's chord, or none when it has no entry.
std::optional<std::vector<engine::input::KeyCode>> action_bindings(const KeyBindings& bindings,
                                                                   InputControllerAction action);

}  // namespace xr_stage::data
