#include "app/features/ar_space/renderer_key_codes.h"

#include <Qt>

#include <algorithm>
#include <charconv>
#include <string_view>

#include "app/core/qt_keys.h"

namespace app::features::ar_space {
namespace {

// The keys the pad forwards besides the letters, digits, F1 to F12 and the keypad; Escape ends
// the capture, and the locks, F13 and above and the media keys stay with the desktop.
constexpr std::string_view kNamed[] = {
    "Backquote", "Backslash",  "BracketLeft", "BracketRight", "Comma",      "Equal",
    "Minus",     "Period",     "Quote",       "Semicolon",    "Slash",      "Space",
    "AltLeft",   "AltRight",   "ControlLeft", "ControlRight", "ShiftLeft",  "ShiftRight",
    "SuperLeft", "SuperRight", "CapsLock",    "Backspace",    "Tab",        "Enter",
    "Delete",    "Insert",     "ContextMenu", "Home",         "End",        "PageUp",
    "PageDown",  "ArrowUp",    "ArrowDown",   "ArrowLeft",    "ArrowRight",
};

bool forwarded(std::string_view name) {
  if (name.size() == 4 && name.starts_with("Key")) return true;
  if (name.starts_with("Digit") || name.starts_with("Numpad")) return true;
  if (name.size() >= 2 && name.size() <= 3 && name[0] == 'F') {
    int number = 0;
    std::from_chars(name.data() + 1, name.data() + name.size(), number);
    return number >= 1 && number <= 12;
  }
  return std::find(std::begin(kNamed), std::end(kNamed), name) != std::end(kNamed);
}

}  // namespace

std::optional<QString> renderer_key_code(const LogicalKey& key) {
  // Only the double quote gives "Quote": the apostrophe is not forwarded.
  if (key.key == Qt::Key_Apostrophe) return std::nullopt;
  const auto name = core::qt_key_name({key.key, key.keypad, key.keysym});
  if (!name || !forwarded(*name)) return std::nullopt;
  return QString::fromLatin1(name->data(), static_cast<qsizetype>(name->size()));
}

}  // namespace app::features::ar_space
