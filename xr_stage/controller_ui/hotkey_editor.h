#pragma once
// The Key Bindings section: rows that record key combinations for the global hotkeys and the
// keyboard controls, the hotkeys' mouse buttons, and the texts these rows show.

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/ecs/world.h"
#include "engine/input/key_code.h"
#include "shared/persistent_store/persistent.h"
#include "xr_stage/data/global_hotkeys.h"
#include "xr_stage/data/input_controller.h"
#include "xr_stage/data/ui_state.h"

namespace xr_stage::controller_ui {

/// The key names joined by " + "; empty for no keys.
std::string key_list_text(std::span<const engine::input::KeyCode> keys);
/// A key as the keyboard labels it ("R" for KeyR, "Ctrl" for ControlLeft); other keys keep their
/// names.
std::string key_label(const engine::input::KeyCode& key);
/// The key labels joined by " + ".
std::string key_label_text(std::span<const engine::input::KeyCode> keys);
/// "Press keys..." while nothing is recorded, else `key_list_text`.
std::string recorded_keys_text(std::span<const engine::input::KeyCode> keys);
/// "Left Mouse Button", …, "Mouse Button: N", or "Not set".
std::string mouse_button_text(const std::optional<data::GlobalMouseButton>& button);
/// The line printed when a hotkey's mouse button changes: "None" or "Some(Middle)".
std::string mouse_shortcut_change_text(const std::optional<data::GlobalMouseButton>& button);
/// The width of the mouse drop-down: its longest closed text fits (call within a GUI frame).
float mouse_shortcut_combo_width();
/// The choices of the mouse drop-down, in order: Left, Right, Middle, Other 0 to 6, none.
std::vector<std::optional<data::GlobalMouseButton>> mouse_shortcut_choices();

/// Starts recording for one row; the other kind's row keeps recording.
void start_hotkey_recording(data::UiState& ui, common_kox::data::HotKeyAction action);
void start_binding_recording(data::UiState& ui, data::InputControllerAction action);
/// Ends every recording and forgets the keys.
void end_recording(data::UiState& ui);

/// Stores the keys for the hotkey (an empty list too: the hotkey then never fires).
void save_hotkey_keys(persistent_store::Persistent<data::GlobalHotKeys>& hotkeys,
                      common_kox::data::HotKeyAction action,
                      std::span<const engine::input::KeyCode> keys);
/// Stores the keys for the control; the caller stores nothing for an empty list.
void save_binding_keys(persistent_store::Persistent<data::InputController>& controller,
                       data::InputControllerAction action,
                       std::span<const engine::input::KeyCode> keys);

/// The hotkey rows, their footer, `between` (the speed sliders), the hint lines and the
/// key-binding rows.
void key_bindings_section(engine::ecs::World& world, void (*between)(engine::ecs::World&));

}  // namespace xr_stage::controller_ui
