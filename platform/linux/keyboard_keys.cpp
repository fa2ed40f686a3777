#include "platform/keyboard_keys.h"

#include <X11/XF86keysym.h>
#include <X11/keysym.h>

#include <array>
#include <utility>

namespace platform {
namespace {

constexpr std::uint32_t usb(std::uint32_t id) { return 0x00070000u | id; }

// clang-format off
constexpr PhysicalKey kKeys[] = {
    {usb(0x04), 30, XK_a, "KeyA", "AC01"},
    {usb(0x05), 48, XK_b, "KeyB", "AB05"},
    {usb(0x06), 46, XK_c, "KeyC", "AB03"},
    {usb(0x07), 32, XK_d, "KeyD", "AC03"},
    {usb(0x08), 18, XK_e, "KeyE", "AD03"},
    {usb(0x09), 33, XK_f, "KeyF", "AC04"},
    {usb(0x0A), 34, XK_g, "KeyG", "AC05"},
    {usb(0x0B), 35, XK_h, "KeyH", "AC06"},
    {usb(0x0C), 23, XK_i, "KeyI", "AD08"},
    {usb(0x0D), 36, XK_j, "KeyJ", "AC07"},
    {usb(0x0E), 37, XK_k, "KeyK", "AC08"},
    {usb(0x0F), 38, XK_l, "KeyL", "AC09"},
    {usb(0x10), 50, XK_m, "KeyM", "AB07"},
    {usb(0x11), 49, XK_n, "KeyN", "AB06"},
    {usb(0x12), 24, XK_o, "KeyO", "AD09"},
    {usb(0x13), 25, XK_p, "KeyP", "AD10"},
    {usb(0x14), 16, XK_q, "KeyQ", "AD01"},
    {usb(0x15), 19, XK_r, "KeyR", "AD04"},
    {usb(0x16), 31, XK_s, "KeyS", "AC02"},
    {usb(0x17), 20, XK_t, "KeyT", "AD05"},
    {usb(0x18), 22, XK_u, "KeyU", "AD07"},
    {usb(0x19), 47, XK_v, "KeyV", "AB04"},
    {usb(0x1A), 17, XK_w, "KeyW", "AD02"},
    {usb(0x1B), 45, XK_x, "KeyX", "AB02"},
    {usb(0x1C), 21, XK_y, "KeyY", "AD06"},
    {usb(0x1D), 44, XK_z, "KeyZ", "AB01"},
    {usb(0x1E), 2, XK_1, "Digit1", "AE01"},
    {usb(0x1F), 3, XK_2, "Digit2", "AE02"},
    {usb(0x20), 4, XK_3, "Digit3", "AE03"},
    {usb(0x21), 5, XK_4, "Digit4", "AE04"},
    {usb(0x22), 6, XK_5, "Digit5", "AE05"},
    {usb(0x23), 7, XK_6, "Digit6", "AE06"},
    {usb(0x24), 8, XK_7, "Digit7", "AE07"},
    {usb(0x25), 9, XK_8, "Digit8", "AE08"},
    {usb(0x26), 10, XK_9, "Digit9", "AE09"},
    {usb(0x27), 11, XK_0, "Digit0", "AE10"},
    {usb(0x28), 28, XK_Return, "Enter", "RTRN"},
    {usb(0x29), 1, XK_Escape, "Escape", "ESC"},
    {usb(0x2A), 14, XK_BackSpace, "Backspace", "BKSP"},
    {usb(0x2B), 15, XK_Tab, "Tab", "TAB"},
    {usb(0x2C), 57, XK_space, "Space", "SPCE"},
    {usb(0x2D), 12, XK_minus, "Minus", "AE11"},
    {usb(0x2E), 13, XK_equal, "Equal", "AE12"},
    {usb(0x2F), 26, XK_bracketleft, "BracketLeft", "AD11"},
    {usb(0x30), 27, XK_bracketright, "BracketRight", "AD12"},
    {usb(0x31), 43, XK_backslash, "Backslash", "BKSL"},
    {usb(0x33), 39, XK_semicolon, "Semicolon", "AC10"},
    {usb(0x34), 40, XK_apostrophe, "Quote", "AC11"},
    {usb(0x35), 41, XK_grave, "Backquote", "TLDE"},
    {usb(0x36), 51, XK_comma, "Comma", "AB08"},
    {usb(0x37), 52, XK_period, "Period", "AB09"},
    {usb(0x38), 53, XK_slash, "Slash", "AB10"},
    {usb(0x39), 58, XK_Caps_Lock, "CapsLock", "CAPS"},
    {usb(0x3A), 59, XK_F1, "F1", "FK01"},
    {usb(0x3B), 60, XK_F2, "F2", "FK02"},
    {usb(0x3C), 61, XK_F3, "F3", "FK03"},
    {usb(0x3D), 62, XK_F4, "F4", "FK04"},
    {usb(0x3E), 63, XK_F5, "F5", "FK05"},
    {usb(0x3F), 64, XK_F6, "F6", "FK06"},
    {usb(0x40), 65, XK_F7, "F7", "FK07"},
    {usb(0x41), 66, XK_F8, "F8", "FK08"},
    {usb(0x42), 67, XK_F9, "F9", "FK09"},
    {usb(0x43), 68, XK_F10, "F10", "FK10"},
    {usb(0x44), 87, XK_F11, "F11", "FK11"},
    {usb(0x45), 88, XK_F12, "F12", "FK12"},
    {usb(0x46), 99, XK_Print, "PrintScreen", "PRSC"},
    {usb(0x47), 70, XK_Scroll_Lock, "ScrollLock", "SCLK"},
    {usb(0x48), 119, XK_Pause, "Pause", "PAUS"},
    {usb(0x49), 110, XK_Insert, "Insert", "INS"},
    {usb(0x4A), 102, XK_Home, "Home", "HOME"},
    {usb(0x4B), 104, XK_Page_Up, "PageUp", "PGUP"},
    {usb(0x4C), 111, XK_Delete, "Delete", "DELE"},
    {usb(0x4D), 107, XK_End, "End", "END"},
    {usb(0x4E), 109, XK_Page_Down, "PageDown", "PGDN"},
    {usb(0x4F), 106, XK_Right, "ArrowRight", "RGHT"},
    {usb(0x50), 105, XK_Left, "ArrowLeft", "LEFT"},
    {usb(0x51), 108, XK_Down, "ArrowDown", "DOWN"},
    {usb(0x52), 103, XK_Up, "ArrowUp", "UP"},
    {usb(0x53), 69, XK_Num_Lock, "NumLock", "NMLK"},
    {usb(0x54), 98, XK_KP_Divide, "NumpadDivide", "KPDV"},
    {usb(0x55), 55, XK_KP_Multiply, "NumpadMultiply", "KPMU"},
    {usb(0x56), 74, XK_KP_Subtract, "NumpadSubtract", "KPSU"},
    {usb(0x57), 78, XK_KP_Add, "NumpadAdd", "KPAD"},
    {usb(0x58), 96, XK_KP_Enter, "NumpadEnter", "KPEN"},
    {usb(0x59), 79, XK_KP_1, "Numpad1", "KP1"},
    {usb(0x5A), 80, XK_KP_2, "Numpad2", "KP2"},
    {usb(0x5B), 81, XK_KP_3, "Numpad3", "KP3"},
    {usb(0x5C), 75, XK_KP_4, "Numpad4", "KP4"},
    {usb(0x5D), 76, XK_KP_5, "Numpad5", "KP5"},
    {usb(0x5E), 77, XK_KP_6, "Numpad6", "KP6"},
    {usb(0x5F), 71, XK_KP_7, "Numpad7", "KP7"},
    {usb(0x60), 72, XK_KP_8, "Numpad8", "KP8"},
    {usb(0x61), 73, XK_KP_9, "Numpad9", "KP9"},
    {usb(0x62), 82, XK_KP_0, "Numpad0", "KP0"},
    {usb(0x63), 83, XK_KP_Decimal, "NumpadDecimal", "KPDL"},
    {usb(0x64), 86, XK_less, "IntlBackslash", "LSGT"},
    {usb(0x65), 127, XK_Menu, "ContextMenu", "COMP"},
    {usb(0x66), 116, XF86XK_PowerOff, "Power", "POWR"},
    {usb(0x67), 117, XK_KP_Equal, "NumpadEqual", "KPEQ"},
    {usb(0x68), 183, XK_F13, "F13", "FK13"},
    {usb(0x69), 184, XK_F14, "F14", "FK14"},
    {usb(0x6A), 185, XK_F15, "F15", "FK15"},
    {usb(0x6B), 186, XK_F16, "F16", "FK16"},
    {usb(0x6C), 187, XK_F17, "F17", "FK17"},
    {usb(0x6D), 188, XK_F18, "F18", "FK18"},
    {usb(0x6E), 189, XK_F19, "F19", "FK19"},
    {usb(0x6F), 190, XK_F20, "F20", "FK20"},
    {usb(0x70), 191, XK_F21, "F21", "FK21"},
    {usb(0x71), 192, XK_F22, "F22", "FK22"},
    {usb(0x72), 193, XK_F23, "F23", "FK23"},
    {usb(0x73), 194, XK_F24, "F24", "FK24"},
    {usb(0x75), 138, XK_Help, "Help", "HELP"},
    {usb(0x79), 129, XK_Redo, "Again", "AGAI"},
    {usb(0x7A), 131, XK_Undo, "Undo", "UNDO"},
    {usb(0x7B), 137, XF86XK_Cut, "Cut", "CUT"},
    {usb(0x7C), 133, XF86XK_Copy, "Copy", "COPY"},
    {usb(0x7D), 135, XF86XK_Paste, "Paste", "PAST"},
    {usb(0x7E), 136, XK_Find, "Find", "FIND"},
    {usb(0x7F), 113, XF86XK_AudioMute, "AudioVolumeMute", "MUTE"},
    {usb(0x80), 115, XF86XK_AudioRaiseVolume, "AudioVolumeUp", "VOL+"},
    {usb(0x81), 114, XF86XK_AudioLowerVolume, "AudioVolumeDown", "VOL-"},
    {usb(0x85), 121, XK_KP_Separator, "NumpadComma", "KPCO"},
    {usb(0x87), 89, 0, "IntlRo", "AB11"},
    {usb(0x88), 93, XK_Hiragana_Katakana, "KanaMode", "HKTG"},
    {usb(0x89), 124, XK_yen, "IntlYen", "AE13"},
    {usb(0x8A), 92, XK_Henkan, "Convert", "HENK"},
    {usb(0x8B), 94, XK_Muhenkan, "NonConvert", "MUHE"},
    {usb(0x90), 122, XK_Hangul, "Lang1", "HNGL"},
    {usb(0x91), 123, XK_Hangul_Hanja, "Lang2", "HJCV"},
    {usb(0xE0), 29, XK_Control_L, "ControlLeft", "LCTL"},
    {usb(0xE1), 42, XK_Shift_L, "ShiftLeft", "LFSH"},
    {usb(0xE2), 56, XK_Alt_L, "AltLeft", "LALT"},
    {usb(0xE3), 125, XK_Super_L, "SuperLeft", "LWIN"},
    {usb(0xE4), 97, XK_Control_R, "ControlRight", "RCTL"},
    {usb(0xE5), 54, XK_Shift_R, "ShiftRight", "RTSH"},
    {usb(0xE6), 100, XK_Alt_R, "AltRight", "RALT"},
    {usb(0xE7), 126, XK_Super_R, "SuperRight", "RWIN"},    // Keys known here by their name, keysym or desktop name only. They carry no usage and no
    // evdev code, so global hotkeys, the hotkey recorder and the web panels take none of them;
    // the input simulation types them and the desktop may report them.
    {0, 0, XK_Katakana, "Lang3", ""},
    {0, 0, XK_Hiragana, "Lang4", ""},
    {0, 0, XK_Zenkaku_Hankaku, "Lang5", ""},
    {0, 0, XK_Cancel, "Abort", ""},
    {0, 0, XK_Clear, "NumpadClear", ""},
    {0, 0, XK_Select, "Select", ""},
    {0, 0, XF86XK_Sleep, "Sleep", ""},
    {0, 0, XK_Katakana, "Katakana", "KATA"},
    {0, 0, XK_Hiragana, "Hiragana", "HIRA"},
    {0, 0, XF86XK_Stop, "BrowserStop", "STOP"},
    {0, 0, 0, "Props", "PROP"},
    {0, 0, XF86XK_Open, "Open", "OPEN"},
    // Keys that have no W3C name, named after their keysym.
    {0, 0, XK_Kana_Lock, "KanaLock", ""},
    {0, 0, XK_Hangul_Jeonja, "HangulJeonja", ""},
    {0, 0, XK_Execute, "Execute", ""},
};
// clang-format on

// Other desktop names of the keys above: (alias, the name the table gives).
constexpr std::pair<std::string_view, std::string_view> kXkbAliases[] = {
    {"AC12", "BKSL"}, {"LMTA", "LWIN"}, {"RMTA", "RWIN"}, {"MENU", "COMP"}, {"KPDC", "KPCO"},
};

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
  if (usage == 0) return std::nullopt;
  return find(&PhysicalKey::usage, usage);
}

std::optional<PhysicalKey> physical_key_from_evdev(std::uint16_t evdev) {
  if (evdev == 0) return std::nullopt;
  return find(&PhysicalKey::evdev, evdev);
}

std::optional<PhysicalKey> physical_key_from_name(std::string_view name) {
  if (name.empty()) return std::nullopt;
  return find(&PhysicalKey::name, name);
}

std::optional<PhysicalKey> physical_key_from_xkb(std::string_view xkb) {
  if (xkb.empty()) return std::nullopt;
  for (const auto& [alias, name] : kXkbAliases) {
    if (alias == xkb) return find(&PhysicalKey::xkb, name);
  }
  return find(&PhysicalKey::xkb, xkb);
}

}  // namespace platform
