#pragma once
// The system-wide hotkeys, kept in "global_keybindings": per hotkey action, the key combination
// and the mouse button that fire it.

#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/input/key_code.h"
#include "shared/common_kox/data/hotkey_action.h"
#include "shared/common_kox/json/schema.h"
#include "xr_stage/data/enum_map_json.h"
#include "xr_stage/data/input_json.h"

namespace xr_stage::data {

/// Resource name of the hotkeys; the file is this name followed by ".json".
inline constexpr std::string_view kGlobalHotKeysResourceName = "global_keybindings";

namespace global_mouse_button {
#define ORVELXR_GLOBAL_BUTTON(Name)                                      \
  struct Name {                                                          \
    static auto json_variant() { return common_kox::json::unit(#Name); } \
    bool operator==(const Name&) const = default;                        \
  };
ORVELXR_GLOBAL_BUTTON(Left)
ORVELXR_GLOBAL_BUTTON(Right)
ORVELXR_GLOBAL_BUTTON(Middle)
#undef ORVELXR_GLOBAL_BUTTON
/// Any other button, by the number the system-wide mouse listener gives it.
struct Unknown {
  std::uint32_t number = 0;
  static auto json_variant() { return common_kox::json::newtype("Unknown", &Unknown::number); }
  bool operator==(const Unknown&) const = default;
};
}  // namespace global_mouse_button

/// A mouse button as the system-wide mouse listener reports it; it has no Back or Forward, so a
/// saved "Back" is refused.
struct GlobalMouseButton : std::variant<global_mouse_button::Left, global_mouse_button::Right,
                                        global_mouse_button::Middle, global_mouse_button::Unknown> {
  using variant::variant;
  static constexpr std::string_view json_name = "GlobalMouseButton";
};

/// The keys of each action (matched as a set against the held keys), or none.
using HotKeyMap =
    std::map<common_kox::data::HotKeyAction, std::optional<std::vector<engine::input::KeyCode>>>;
/// The mouse button of each action, or none.
using MouseShortcutMap = std::map<common_kox::data::HotKeyAction, std::optional<GlobalMouseButton>>;

/// Every action present in both maps: BackToRiRidid on SuperLeft then KeyE and on the middle
/// button, the others with no value.
HotKeyMap default_hotkeys();
MouseShortcutMap default_mouse_shortcuts();

/// The hotkey settings. A default-made record is the default. An action missing from a map means
/// the same as an entry without a value.
struct GlobalHotKeys {
  HotKeyMap hotkeys = default_hotkeys();
  MouseShortcutMap mouse_shortcuts = default_mouse_shortcuts();

  static auto json_schema() {
    using S = GlobalHotKeys;
    namespace json = common_kox::json;
    return json::record("GlobalHotKeys", json::field("hotkeys", &S::hotkeys),
                        json::field("mouse_shortcuts", &S::mouse_shortcuts));
  }
  bool operator==(const GlobalHotKeys&) const = default;
};

}  // namespace xr_stage::data
