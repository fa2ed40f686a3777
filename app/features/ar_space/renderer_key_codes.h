#pragma once
// The renderer's key-code names of the keys the keyboard pad forwards, by the key's meaning on
// the current layout (what it types, or its function), not by its position.

#include <QString>

#include <optional>

namespace app::features::ar_space {

/// One key as Qt reports it: `key` is a Qt::Key, `keypad` whether it came from the numeric
/// keypad, `keysym` the X keysym (0 when unknown), which tells left from right modifiers.
struct LogicalKey {
  int key = 0;
  bool keypad = false;
  quint32 keysym = 0;
};

/// "KeyA", "ArrowUp", "NumpadEnter", …; none for a key outside the forwarded set.
std::optional<QString> renderer_key_code(const LogicalKey& key);

}  // namespace app::features::ar_space
