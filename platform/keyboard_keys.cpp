#include "platform/keyboard_keys.h"

#include <array>

namespace platform {
namespace {

constexpr std::uint32_t usb(std::uint32_t id) { return 0x00070000u | id; }

// clang-format off
constexpr std::array kKeys{
  PhysicalKey{usb(0x04), 30, "KeyA"}, PhysicalKey{usb(0x05), 48, "KeyB"},
  PhysicalKey{usb(0x06), 46, "KeyC"}, PhysicalKey{usb(0x07), 32, "KeyD"},
  PhysicalKey{usb(0x08), 18, "KeyE"}, PhysicalKey{usb(0x09), 33, "KeyF"},
  PhysicalKey{usb(0x0A), 34, "KeyG"}, PhysicalKey{usb(0x0B), 35, "KeyH"},
  PhysicalKey{usb(0x0C), 23, "KeyI"}, PhysicalKey{usb(0x0D), 36, "KeyJ"},
  PhysicalKey{usb(0x0E), 37, "KeyK"}, PhysicalKey{usb(0x0F), 38, "KeyL"},
  PhysicalKey{usb(0x10), 50, "KeyM"}, PhysicalKey{usb(0x11), 49, "KeyN"},
  PhysicalKey{usb(0x12), 24, "KeyO"}, PhysicalKey{usb(0x13), 25, "KeyP"},
  PhysicalKey{usb(0x14), 16, "KeyQ"}, PhysicalKey{usb(0x15), 19, "KeyR"},
  PhysicalKey{usb(0x16), 31, "KeyS"}, PhysicalKey{usb(0x17), 20, "KeyT"},
  PhysicalKey{usb(0x18), 22, "KeyU"}, PhysicalKey{usb(0x19), 47, "KeyV"},
  PhysicalKey{usb(0x1A), 17, "KeyW"}, PhysicalKey{usb(0x1B), 45, "KeyX"},
  PhysicalKey{usb(0x1C), 21, "KeyY"}, PhysicalKey{usb(0x1D), 44, "KeyZ"},
  PhysicalKey{usb(0x1E), 2, "Digit1"}, PhysicalKey{usb(0x1F), 3, "Digit2"},
  PhysicalKey{usb(0x20), 4, "Digit3"}, PhysicalKey{usb(0x21), 5, "Digit4"},
  PhysicalKey{usb(0x22), 6, "Digit5"}, PhysicalKey{usb(0x23), 7, "Digit6"},
  PhysicalKey{usb(0x24), 8, "Digit7"}, PhysicalKey{usb(0x25), 9, "Digit8"},
  PhysicalKey{usb(0x26), 10, "Digit9"}, PhysicalKey{usb(0x27), 11, "Digit0"},
  PhysicalKey{usb(0x28), 28, "Enter"}, PhysicalKey{usb(0x29), 1, "Escape"},
  PhysicalKey{usb(0x2A), 14, "Backspace"}, PhysicalKey{usb(0x2B), 15, "Tab"},
  PhysicalKey{usb(0x2C), 57, "Space"}, PhysicalKey{usb(0x2D), 12, "Minus"},
  PhysicalKey{usb(0x2E), 13, "Equal"}, PhysicalKey{usb(0x2F), 26, "BracketLeft"},
  PhysicalKey{usb(0x30), 27, "BracketRight"}, PhysicalKey{usb(0x31), 43, "Backslash"},
  PhysicalKey{usb(0x33), 39, "Semicolon"}, PhysicalKey{usb(0x34), 40, "Quote"},
  PhysicalKey{usb(0x35), 41, "Backquote"}, PhysicalKey{usb(0x36), 51, "Comma"},
  PhysicalKey{usb(0x37), 52, "Period"}, PhysicalKey{usb(0x38), 53, "Slash"},
  PhysicalKey{usb(0x39), 58, "CapsLock"},
  PhysicalKey{usb(0x3A), 59, "F1"}, PhysicalKey{usb(0x3B), 60, "F2"},
  PhysicalKey{usb(0x3C), 61, "F3"}, PhysicalKey{usb(0x3D), 62, "F4"},
  PhysicalKey{usb(0x3E), 63, "F5"}, PhysicalKey{usb(0x3F), 64, "F6"},
  PhysicalKey{usb(0x40), 65, "F7"}, PhysicalKey{usb(0x41), 66, "F8"},
  PhysicalKey{usb(0x42), 67, "F9"}, PhysicalKey{usb(0x43), 68, "F10"},
  PhysicalKey{usb(0x44), 87, "F11"}, PhysicalKey{usb(0x45), 88, "F12"},
  PhysicalKey{usb(0x46), 99, "PrintScreen"}, PhysicalKey{usb(0x47), 70, "ScrollLock"},
  PhysicalKey{usb(0x48), 119, "Pause"}, PhysicalKey{usb(0x49), 110, "Insert"},
  PhysicalKey{usb(0x4A), 102, "Home"}, PhysicalKey{usb(0x4B), 104, "PageUp"},
  PhysicalKey{usb(0x4C), 111, "Delete"}, PhysicalKey{usb(0x4D), 107, "End"},
  PhysicalKey{usb(0x4E), 109, "PageDown"}, PhysicalKey{usb(0x4F), 106, "ArrowRight"},
  PhysicalKey{usb(0x50), 105, "ArrowLeft"}, PhysicalKey{usb(0x51), 108, "ArrowDown"},
  PhysicalKey{usb(0x52), 103, "ArrowUp"}, PhysicalKey{usb(0x53), 69, "NumLock"},
  PhysicalKey{usb(0x54), 98, "NumpadDivide"}, PhysicalKey{usb(0x55), 55, "NumpadMultiply"},
  PhysicalKey{usb(0x56), 74, "NumpadSubtract"}, PhysicalKey{usb(0x57), 78, "NumpadAdd"},
  PhysicalKey{usb(0x58), 96, "NumpadEnter"}, PhysicalKey{usb(0x59), 79, "Numpad1"},
  PhysicalKey{usb(0x5A), 80, "Numpad2"}, PhysicalKey{usb(0x5B), 81, "Numpad3"},
  PhysicalKey{usb(0x5C), 75, "Numpad4"}, PhysicalKey{usb(0x5D), 76, "Numpad5"},
  PhysicalKey{usb(0x5E), 77, "Numpad6"}, PhysicalKey{usb(0x5F), 71, "Numpad7"},
  PhysicalKey{usb(0x60), 72, "Numpad8"}, PhysicalKey{usb(0x61), 73, "Numpad9"},
  PhysicalKey{usb(0x62), 82, "Numpad0"}, PhysicalKey{usb(0x63), 83, "NumpadDecimal"},
  PhysicalKey{usb(0x64), 86, "IntlBackslash"}, PhysicalKey{usb(0x65), 127, "ContextMenu"},
  PhysicalKey{usb(0x66), 116, "Power"}, PhysicalKey{usb(0x67), 117, "NumpadEqual"},
  PhysicalKey{usb(0x68), 183, "F13"}, PhysicalKey{usb(0x69), 184, "F14"},
  PhysicalKey{usb(0x6A), 185, "F15"}, PhysicalKey{usb(0x6B), 186, "F16"},
  PhysicalKey{usb(0x6C), 187, "F17"}, PhysicalKey{usb(0x6D), 188, "F18"},
  PhysicalKey{usb(0x6E), 189, "F19"}, PhysicalKey{usb(0x6F), 190, "F20"},
  PhysicalKey{usb(0x70), 191, "F21"}, PhysicalKey{usb(0x71), 192, "F22"},
  PhysicalKey{usb(0x72), 193, "F23"}, PhysicalKey{usb(0x73), 194, "F24"},
  PhysicalKey{usb(0x75), 138, "Help"}, PhysicalKey{usb(0x79), 129, "Again"},
  PhysicalKey{usb(0x7A), 131, "Undo"}, PhysicalKey{usb(0x7B), 137, "Cut"},
  PhysicalKey{usb(0x7C), 133, "Copy"}, PhysicalKey{usb(0x7D), 135, "Paste"},
  PhysicalKey{usb(0x7E), 136, "Find"}, PhysicalKey{usb(0x7F), 113, "AudioVolumeMute"},
  PhysicalKey{usb(0x80), 115, "AudioVolumeUp"}, PhysicalKey{usb(0x81), 114, "AudioVolumeDown"},
  PhysicalKey{usb(0x85), 121, "NumpadComma"}, PhysicalKey{usb(0x87), 89, "IntlRo"},
  PhysicalKey{usb(0x88), 93, "KanaMode"}, PhysicalKey{usb(0x89), 124, "IntlYen"},
  PhysicalKey{usb(0x8A), 92, "Convert"}, PhysicalKey{usb(0x8B), 94, "NonConvert"},
  PhysicalKey{usb(0x90), 122, "Lang1"}, PhysicalKey{usb(0x91), 123, "Lang2"},
  PhysicalKey{usb(0xE0), 29, "ControlLeft"}, PhysicalKey{usb(0xE1), 42, "ShiftLeft"},
  PhysicalKey{usb(0xE2), 56, "AltLeft"}, PhysicalKey{usb(0xE3), 125, "SuperLeft"},
  PhysicalKey{usb(0xE4), 97, "ControlRight"}, PhysicalKey{usb(0xE5), 54, "ShiftRight"},
  PhysicalKey{usb(0xE6), 100, "AltRight"}, PhysicalKey{usb(0xE7), 126, "SuperRight"},
};
// clang-format on

template <class Field, class Value>
std::optional<PhysicalKey> find(Field field, const Value& value) {
  for (const auto& key : kKeys) {
    if (key.*field == value) return key;
  }
  return std::nullopt;
}

}  // namespace

std::span<const PhysicalKey> physical_keys() { return kKeys; }

std::optional<PhysicalKey> physical_key_from_usage(std::uint32_t usage) {
  return find(&PhysicalKey::usage, usage);
}

std::optional<PhysicalKey> physical_key_from_evdev(std::uint16_t evdev) {
  return find(&PhysicalKey::evdev, evdev);
}

std::optional<PhysicalKey> physical_key_from_name(std::string_view name) {
  return find(&PhysicalKey::name, name);
}

}  // namespace platform
