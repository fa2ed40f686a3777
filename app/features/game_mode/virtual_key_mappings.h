#pragma once
// The names the VRto3D driver's configuration uses for keys, mouse buttons, pad buttons and
// hotkey kinds, with their codes, and the sorted lists and labels the editor's dropdowns show.
// The codes are kept beside the names; only the names travel.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <utility>
#include <vector>

namespace app::features::game_mode {

using NameCodeTable = std::vector<std::pair<QString, std::int64_t>>;

struct KeyBindTypeMappings {
  static const NameCodeTable& keyBindTypeMappings();
  /// "hold", "switch", "toggle".
  static QStringList getAvailableKeyBindTypes();
};

struct XInputMappings {
  static const NameCodeTable& xInputMappings();
  static QStringList getAvailableXInputButtons();
};

struct VirtualKeyMappings {
  /// Windows virtual-key codes; the names are the driver's, not always Windows' own.
  static const NameCodeTable& virtualKeyMappings();
  static QStringList getAvailableVirtualKeys();
};

struct KeyMappings {
  /// The key names, then the pad names, sorted once more by character code: 85 names.
  static QStringList getAllAvailableKeys();
  /// "VK_NUMPAD7" → "NUMPAD7", "XINPUT_GAMEPAD_DPAD_UP" → "DPAD UP".
  static QString getDisplayName(const QString& name);
};

}  // namespace app::features::game_mode
