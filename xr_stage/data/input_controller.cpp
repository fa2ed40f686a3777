#include "xr_stage/data/input_controller.h"

#include <algorithm>

namespace xr_stage::data {

using engine::input::KeyCode;

std::array<InputControllerAction, kInputControllerActionCount> all_input_controller_actions() {
  std::array<InputControllerAction, kInputControllerActionCount> out{};
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<InputControllerAction>(i);
  return out;
}

std::vector<KeyCode> default_bindings(InputControllerAction action) {
  switch (action) {
    case InputControllerAction::Forward:
      return {KeyCode::KeyW};
    case InputControllerAction::Back:
      return {KeyCode::KeyS};
    case InputControllerAction::Left:
      return {KeyCode::KeyA};
    case InputControllerAction::Right:
      return {KeyCode::KeyD};
    case InputControllerAction::Up:
      return {KeyCode::KeyE};
    case InputControllerAction::Down:
      return {KeyCode::KeyQ};
    case InputControllerAction::Run:
      return {KeyCode::ShiftLeft};
    case InputControllerAction::Recenter:
      return {KeyCode::KeyR};
    case InputControllerAction::StartCalibration:
      return {KeyCode::Space};
    case InputControllerAction::CurvatureIncrease:
      return {KeyCode::KeyC};
    case InputControllerAction::CurvatureDecrease:
      return {KeyCode::KeyV};
    case InputControllerAction::SyncDisplaysPositions:
      return {KeyCode::KeyP};
    case InputControllerAction::ToggleMenu:
      return {KeyCode::ControlLeft, KeyCode::KeyM};
    case InputControllerAction::ToggleAppsDrawer:
      return {KeyCode::ControlLeft, KeyCode::KeyN};
  }
  return {};
}

KeyBindings default_key_bindings() {
  KeyBindings out;
  for (auto action : all_input_controller_actions()) out.emplace(action, default_bindings(action));
  return out;
}

bool InputController::add_missing_default_bindings() {
  bool added = false;
  for (auto action : all_input_controller_actions()) {
    added |= key_bindings.try_emplace(action, default_bindings(action)).second;
  }
  return added;
}

namespace {

const std::vector<KeyCode>* chord_of(const KeyBindings& bindings, InputControllerAction action) {
  const auto it = bindings.find(action);
  if (it == bindings.end() || it->second.empty()) return nullptr;
  return &it->second;
}

bool all_held(const std::vector<KeyCode>& chord, const engine::input::ButtonInput<KeyCode>& keys) {
  return std::all_of(chord.begin(), chord.end(), [&](const KeyCode& k) { return keys.pressed(k); });
}

}  // namespace

bool bindings_pressed(const KeyBindings& bindings, InputControllerAction action,
                      const engine::input::ButtonInput<KeyCode>& keys) {
  const auto* chord = chord_of(bindings, action);
  const bool all_down = chord && std::all_of(chord->begin(), chord->end(), [&](const KeyCode& k) {
                          return held_in_frame(keys, k);
                        });
  if (!all_down) return false;
  return std::any_of(chord->begin(), chord->end(),
                     [&](const KeyCode& k) { return keys.just_pressed(k); });
}

bool bindings_held(const KeyBindings& bindings, InputControllerAction action,
                   const engine::input::ButtonInput<KeyCode>& keys) {
  const auto* chord = chord_of(bindings, action);
  return chord && all_held(*chord, keys);
}

std::optional<std::vector<KeyCode>> action_bindings(const KeyBindings& bindings,
                                                    InputControllerAction action) {
  const auto it = bindings.find(action);
  if (it == bindings.end()) return std::nullopt;
  return it->second;
}

}  // namespace xr_stage::data
