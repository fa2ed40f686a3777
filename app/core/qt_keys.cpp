#include "app/core/qt_keys.h"

#include <Qt>

#include <vector>

#include "platform/keyboard_keys.h"

namespace app::core {
namespace {

constexpr std::string_view kLetters[] = {
    "KeyA", "KeyB", "KeyC", "KeyD", "KeyE", "KeyF", "KeyG", "KeyH", "KeyI",
    "KeyJ", "KeyK", "KeyL", "KeyM", "KeyN", "KeyO", "KeyP", "KeyQ", "KeyR",
    "KeyS", "KeyT", "KeyU", "KeyV", "KeyW", "KeyX", "KeyY", "KeyZ",
};
constexpr std::string_view kDigits[] = {"Digit0", "Digit1", "Digit2", "Digit3", "Digit4",
                                        "Digit5", "Digit6", "Digit7", "Digit8", "Digit9"};
constexpr std::string_view kNumpadDigits[] = {"Numpad0", "Numpad1", "Numpad2", "Numpad3",
                                              "Numpad4", "Numpad5", "Numpad6", "Numpad7",
                                              "Numpad8", "Numpad9"};
constexpr std::string_view kFunctionKeys[] = {
    "F1",  "F2",  "F3",  "F4",  "F5",  "F6",  "F7",  "F8",  "F9",  "F10", "F11", "F12",
    "F13", "F14", "F15", "F16", "F17", "F18", "F19", "F20", "F21", "F22", "F23", "F24",
};

// The keys with a name of their own; a later row giving the same name is another way to type it.
constexpr QtKeyRow kNamed[] = {
    {Qt::Key_QuoteLeft, false, "Backquote", {}},
    {Qt::Key_Backslash, false, "Backslash", {}},
    {Qt::Key_BracketLeft, false, "BracketLeft", {}},
    {Qt::Key_BracketRight, false, "BracketRight", {}},
    {Qt::Key_Comma, false, "Comma", {}},
    {Qt::Key_Equal, false, "Equal", {}},
    {Qt::Key_Minus, false, "Minus", {}},
    {Qt::Key_Period, false, "Period", {}},
    {Qt::Key_Apostrophe, false, "Quote", {}},
    {Qt::Key_QuoteDbl, false, "Quote", {}},  // the same key shifted on a US layout
    {Qt::Key_Semicolon, false, "Semicolon", {}},
    {Qt::Key_Slash, false, "Slash", {}},
    {Qt::Key_Space, false, "Space", {}},
    {Qt::Key_Escape, false, "Escape", {}},
    {Qt::Key_Backspace, false, "Backspace", {}},
    {Qt::Key_Tab, false, "Tab", {}},
    {Qt::Key_Backtab, false, "Tab", {}},  // Shift + Tab
    {Qt::Key_Return, false, "Enter", {}},
    {Qt::Key_Insert, false, "Insert", {}},
    {Qt::Key_Delete, false, "Delete", {}},
    {Qt::Key_Menu, false, "ContextMenu", {}},
    {Qt::Key_Home, false, "Home", {}},
    {Qt::Key_End, false, "End", {}},
    {Qt::Key_PageUp, false, "PageUp", {}},
    {Qt::Key_PageDown, false, "PageDown", {}},
    {Qt::Key_Up, false, "ArrowUp", {}},
    {Qt::Key_Down, false, "ArrowDown", {}},
    {Qt::Key_Left, false, "ArrowLeft", {}},
    {Qt::Key_Right, false, "ArrowRight", {}},
    {Qt::Key_CapsLock, false, "CapsLock", {}},
    {Qt::Key_NumLock, false, "NumLock", {}},
    {Qt::Key_ScrollLock, false, "ScrollLock", {}},
    {Qt::Key_Print, false, "PrintScreen", {}},
    {Qt::Key_Pause, false, "Pause", {}},
    {Qt::Key_Shift, false, "ShiftLeft", "ShiftRight"},
    {Qt::Key_Control, false, "ControlLeft", "ControlRight"},
    {Qt::Key_Alt, false, "AltLeft", "AltRight"},
    {Qt::Key_Meta, false, "SuperLeft", "SuperRight"},
    {Qt::Key_Super_L, false, "SuperLeft", {}},
    {Qt::Key_Super_R, false, "SuperRight", {}},
    {Qt::Key_AltGr, false, "AltRight", {}},
    {Qt::Key_Enter, true, "NumpadEnter", {}},
    {Qt::Key_Enter, false, "NumpadEnter", {}},  // Qt's Enter is the keypad's, flag or not
    {Qt::Key_Plus, true, "NumpadAdd", {}},
    {Qt::Key_Minus, true, "NumpadSubtract", {}},
    {Qt::Key_Asterisk, true, "NumpadMultiply", {}},
    {Qt::Key_Slash, true, "NumpadDivide", {}},
    {Qt::Key_Period, true, "NumpadDecimal", {}},
    {Qt::Key_Comma, true, "NumpadDecimal", {}},  // the decimal key of a comma locale
    {Qt::Key_Equal, true, "NumpadEqual", {}},
};

std::vector<QtKeyRow> make_rows() {
  std::vector<QtKeyRow> rows;
  for (int i = 0; i < 26; ++i) rows.push_back({Qt::Key_A + i, false, kLetters[i], {}});
  for (int i = 0; i < 10; ++i) rows.push_back({Qt::Key_0 + i, false, kDigits[i], {}});
  for (int i = 0; i < 10; ++i) rows.push_back({Qt::Key_0 + i, true, kNumpadDigits[i], {}});
  for (int i = 0; i < 24; ++i) rows.push_back({Qt::Key_F1 + i, false, kFunctionKeys[i], {}});
  rows.insert(rows.end(), std::begin(kNamed), std::end(kNamed));
  return rows;
}

const std::vector<QtKeyRow>& rows() {
  static const std::vector<QtKeyRow> table = make_rows();
  return table;
}

const QtKeyRow* find_row(int key, bool keypad) {
  for (const auto& row : rows()) {
    if (row.key == key && row.keypad == keypad) return &row;
  }
  return nullptr;
}

std::uint32_t keysym_of(std::string_view name) {
  const auto key = platform::physical_key_from_name(name);
  return key ? key->keysym : 0;
}

}  // namespace

std::span<const QtKeyRow> qt_key_rows() { return rows(); }

std::optional<std::string_view> qt_key_name(const QtKey& key) {
  // A keypad key the keypad rows lack (an arrow with Num Lock off) is the plain key.
  const QtKeyRow* row = key.keypad ? find_row(key.key, true) : nullptr;
  if (!row) row = find_row(key.key, false);
  if (!row) return std::nullopt;
  if (!row->right.empty() && key.keysym != 0 && key.keysym == keysym_of(row->right)) {
    return row->right;
  }
  return row->name;
}

std::optional<QtKey> qt_key_of_name(std::string_view name) {
  for (const auto& row : rows()) {
    if (row.name == name) return QtKey{row.key, row.keypad, 0};
    if (row.right == name) return QtKey{row.key, row.keypad, keysym_of(row.right)};
  }
  return std::nullopt;
}

}  // namespace app::core
