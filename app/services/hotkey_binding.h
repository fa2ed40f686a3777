#pragma once
// The global hot keys' vocabulary in the UI: the six actions in their fixed order with the names
// of their storage keys, one key binding, and the binding's stored JSON form.

#include <QMetaType>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "app/services/storage_service.h"
#include "platform/global_hotkeys.h"
#include "shared/common_kox/data/hotkey_action.h"

namespace app::services {

using common_kox::data::HotKeyAction;

/// The actions in the order of loading and of every list on screen.
inline constexpr std::array<HotKeyAction, 6> kHotkeyActions{
    HotKeyAction::BackToRiRidid, HotKeyAction::BringOrvelXrToMousePosition,
    HotKeyAction::ManageApps,    HotKeyAction::MoveAllAppsToFocusedDisplay,
    HotKeyAction::Recenter,      HotKeyAction::TogglePause3dof,
};

/// "togglePause3Dof": the UI's name, part of the storage key (not the shared JSON name).
QString hotKeyActionName(HotKeyAction action);
/// "HotKeyAction.togglePause3Dof", as log lines write it.
QString hotKeyActionText(HotKeyAction action);
/// "hotkey_" + the name.
QString hotKeyStoreKey(HotKeyAction action);

/// A modifier of a combination; the names are those of the stored form.
enum class HotkeyModifier { alt, capsLock, control, fn, meta, shift };
/// Where a binding acts: system-wide (every binding the UI makes) or inside the app only.
enum class HotkeyScope { system, inapp };

/// One key combination. The key is a physical key by its USB HID usage (0x0007xxxx); a stored
/// logical key is turned into its physical key when it is read.
struct KeyBinding {
  QString identifier;
  std::uint32_t usage = 0;
  /// None when the binding has no modifier list (stored as null).
  std::optional<std::vector<HotkeyModifier>> modifiers;
  HotkeyScope scope = HotkeyScope::system;

  /// A new system binding with a fresh random identifier.
  static KeyBinding make(std::uint32_t usage, std::vector<HotkeyModifier> modifiers);
  /// "Control + Alt + K": the modifiers in list order, then the key.
  QString displayText() const;
  /// The key alone as shown: "K", "5", "F4"; the usage in hex for a key without a name.
  QString keyLabel() const;
  /// The same key with the same modifiers, whatever their order or repetition.
  bool sameCombination(const KeyBinding& other) const;
  platform::HotkeyCombination combination() const;
  bool operator==(const KeyBinding&) const = default;
};

/// Why a stored value could not be read.
struct HotkeyReadError {
  enum class Kind {
    InvalidKeyboardKey,  // the value names no key this system knows
    InvalidJson,         // the value is not a stored binding at all
  };
  Kind kind = Kind::InvalidJson;
  QString text;
};

/// Reads a stored value: the current form, or the older one with "keyCode" naming the key.
tl::expected<KeyBinding, HotkeyReadError> readKeyBinding(std::string_view json);
/// The binding as the store keeps it; the key is always written as its "usageCode".
StoredHotkey toStoredHotkey(const KeyBinding& binding);

/// The physical key of a logical key id (Qt::Key), when the table knows it.
std::optional<std::uint32_t> usageOfLogicalKey(std::int64_t key_id);

}  // namespace app::services

// Bindings travel through QVariant between the recorders and the screens.
Q_DECLARE_METATYPE(app::services::KeyBinding)
