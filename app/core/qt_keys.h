#pragma once
// The one table of Qt's logical keys (Qt::Key) and the name each stands for in the platform's key
// table (platform/keyboard_keys.h). A logical key is what the key types or does on the current
// layout, so the table maps meanings, not places: the key that types "w" is "KeyW" wherever it
// sits. Screens that take fewer keys pick theirs from this table by name.

#include <QtGlobal>

#include <optional>
#include <span>
#include <string_view>

namespace app::core {

/// One key as Qt reports it: `key` is a Qt::Key, `keypad` whether it came from the numeric
/// keypad, `keysym` the X keysym (0 when unknown), which tells left from right modifiers.
struct QtKey {
  int key = 0;
  bool keypad = false;
  quint32 keysym = 0;
};

/// One row: the Qt key and the key table's name; `right` names the right-hand twin of a
/// modifier, chosen when the keysym is that twin's.
struct QtKeyRow {
  int key = 0;
  bool keypad = false;
  std::string_view name;
  std::string_view right;
};

/// Every row; where several rows give one name, the first is the one that name is typed by.
std::span<const QtKeyRow> qt_key_rows();

/// "KeyA", "ShiftRight", "NumpadEnter"; none for a key the table does not know.
std::optional<std::string_view> qt_key_name(const QtKey& key);

/// The Qt key that gives `name` (the first row that gives it); none for a name no row gives.
std::optional<QtKey> qt_key_of_name(std::string_view name);

}  // namespace app::core
