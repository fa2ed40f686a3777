#include "xr_stage/input_simulation/sim_key.h"

#include <array>
#include <string_view>
#include <utility>

#include <fmt/core.h>

#include "platform/keyboard_keys.h"

namespace xr_stage::input_simulation {
namespace {

using engine::input::KeyCode;

// A key without a virtual-key code: every operation refuses it.
constexpr std::uint32_t kNoCode = 0xFFFF'FFFFu;
constexpr std::size_t kNamedCount = std::size_t{SimKey::Unknown};

constexpr std::array<std::string_view, kNamedCount> kNames{
#define ORVELXR_SIM_KEY_NAME(name) #name,
    ORVELXR_SIM_KEYS(ORVELXR_SIM_KEY_NAME)
#undef ORVELXR_SIM_KEY_NAME
};

struct Codes {
  SimKey::Name key;
  std::uint32_t virtual_key;
  std::string_view typed_as;  // the key table's name of the key it is typed as; empty: none
};

// In table order, as the enumeration.
constexpr Codes kTable[] = {
    {SimKey::Alt, 0xA4, "AltLeft"},
    {SimKey::AltGr, 0xA5, "AltRight"},
    {SimKey::Backspace, 0x08, "Backspace"},
    {SimKey::CapsLock, 0x14, "CapsLock"},
    {SimKey::ControlLeft, 0xA2, "ControlLeft"},
    {SimKey::ControlRight, 0xA3, "ControlRight"},
    {SimKey::Delete, 0x2E, "Delete"},
    {SimKey::DownArrow, 0x28, "ArrowDown"},
    {SimKey::End, 0x23, "End"},
    {SimKey::Escape, 0x1B, "Escape"},
    {SimKey::F1, 0x70, "F1"},
    {SimKey::F10, 0x79, "F10"},
    {SimKey::F11, 0x7A, "F11"},
    {SimKey::F12, 0x7B, "F12"},
    {SimKey::F13, 0x7C, "F13"},
    {SimKey::F14, 0x7D, "F14"},
    {SimKey::F15, 0x7E, "F15"},
    {SimKey::F16, 0x7F, "F16"},
    {SimKey::F17, 0x80, "F17"},
    {SimKey::F18, 0x81, "F18"},
    {SimKey::F19, 0x82, "F19"},
    {SimKey::F20, 0x83, "F20"},
    {SimKey::F21, 0x84, "F21"},
    {SimKey::F22, 0x85, "F22"},
    {SimKey::F23, 0x86, "F23"},
    {SimKey::F24, 0x87, "F24"},
    {SimKey::F2, 0x71, "F2"},
    {SimKey::F3, 0x72, "F3"},
    {SimKey::F4, 0x73, "F4"},
    {SimKey::F5, 0x74, "F5"},
    {SimKey::F6, 0x75, "F6"},
    {SimKey::F7, 0x76, "F7"},
    {SimKey::F8, 0x77, "F8"},
    {SimKey::F9, 0x78, "F9"},
    {SimKey::Home, 0x24, "Home"},
    {SimKey::LeftArrow, 0x25, "ArrowLeft"},
    {SimKey::MetaLeft, 0x5B, "SuperLeft"},
    {SimKey::MetaRight, 0x5C, "SuperRight"},
    {SimKey::PageDown, 0x22, "PageDown"},
    {SimKey::PageUp, 0x21, "PageUp"},
    {SimKey::Return, 0x0D, "Enter"},
    {SimKey::RightArrow, 0x27, "ArrowRight"},
    {SimKey::ShiftLeft, 0xA0, "ShiftLeft"},
    {SimKey::ShiftRight, 0xA1, "ShiftRight"},
    {SimKey::Space, 0x20, "Space"},
    {SimKey::Tab, 0x09, "Tab"},
    {SimKey::UpArrow, 0x26, "ArrowUp"},
    {SimKey::PrintScreen, 0x2C, "PrintScreen"},
    {SimKey::ScrollLock, 0x91, "ScrollLock"},
    {SimKey::Pause, 0x13, "Pause"},
    {SimKey::NumLock, 0x90, "NumLock"},
    {SimKey::BackQuote, 0xC0, "Backquote"},
    {SimKey::Num1, 0x31, "Digit1"},
    {SimKey::Num2, 0x32, "Digit2"},
    {SimKey::Num3, 0x33, "Digit3"},
    {SimKey::Num4, 0x34, "Digit4"},
    {SimKey::Num5, 0x35, "Digit5"},
    {SimKey::Num6, 0x36, "Digit6"},
    {SimKey::Num7, 0x37, "Digit7"},
    {SimKey::Num8, 0x38, "Digit8"},
    {SimKey::Num9, 0x39, "Digit9"},
    {SimKey::Num0, 0x30, "Digit0"},
    {SimKey::Minus, 0xBD, "Minus"},
    {SimKey::Equal, 0xBB, "Equal"},
    {SimKey::KeyQ, 0x51, "KeyQ"},
    {SimKey::KeyW, 0x57, "KeyW"},
    {SimKey::KeyE, 0x45, "KeyE"},
    {SimKey::KeyR, 0x52, "KeyR"},
    {SimKey::KeyT, 0x54, "KeyT"},
    {SimKey::KeyY, 0x59, "KeyY"},
    {SimKey::KeyU, 0x55, "KeyU"},
    {SimKey::KeyI, 0x49, "KeyI"},
    {SimKey::KeyO, 0x4F, "KeyO"},
    {SimKey::KeyP, 0x50, "KeyP"},
    {SimKey::LeftBracket, 0xDB, "BracketLeft"},
    {SimKey::RightBracket, 0xDD, "BracketRight"},
    {SimKey::KeyA, 0x41, "KeyA"},
    {SimKey::KeyS, 0x53, "KeyS"},
    {SimKey::KeyD, 0x44, "KeyD"},
    {SimKey::KeyF, 0x46, "KeyF"},
    {SimKey::KeyG, 0x47, "KeyG"},
    {SimKey::KeyH, 0x48, "KeyH"},
    {SimKey::KeyJ, 0x4A, "KeyJ"},
    {SimKey::KeyK, 0x4B, "KeyK"},
    {SimKey::KeyL, 0x4C, "KeyL"},
    {SimKey::SemiColon, 0xBA, "Semicolon"},
    {SimKey::Quote, 0xDE, "Quote"},
    {SimKey::BackSlash, 0xDC, "Backslash"},
    {SimKey::IntlBackslash, 0xE2, "IntlBackslash"},
    {SimKey::IntlRo, 0xE2, "IntlRo"},
    {SimKey::IntlYen, 0xDC, "IntlYen"},
    {SimKey::KanaMode, 0x00, "KanaMode"},
    {SimKey::KeyZ, 0x5A, "KeyZ"},
    {SimKey::KeyX, 0x58, "KeyX"},
    {SimKey::KeyC, 0x43, "KeyC"},
    {SimKey::KeyV, 0x56, "KeyV"},
    {SimKey::KeyB, 0x42, "KeyB"},
    {SimKey::KeyN, 0x4E, "KeyN"},
    {SimKey::KeyM, 0x4D, "KeyM"},
    {SimKey::Comma, 0xBC, "Comma"},
    {SimKey::Dot, 0xBE, "Period"},
    {SimKey::Slash, 0xBF, "Slash"},
    {SimKey::Insert, 0x2D, "Insert"},
    {SimKey::KpReturn, 0x0D, "NumpadEnter"},
    {SimKey::KpMinus, 0x6D, "NumpadSubtract"},
    {SimKey::KpPlus, 0x6B, "NumpadAdd"},
    {SimKey::KpMultiply, 0x6A, "NumpadMultiply"},
    {SimKey::KpDivide, 0x6F, "NumpadDivide"},
    {SimKey::KpDecimal, 0x6E, "NumpadDecimal"},
    {SimKey::KpEqual, 0x00, "NumpadEqual"},
    {SimKey::KpComma, 0x00, "NumpadComma"},
    {SimKey::Kp0, 0x60, "Numpad0"},
    {SimKey::Kp1, 0x61, "Numpad1"},
    {SimKey::Kp2, 0x62, "Numpad2"},
    {SimKey::Kp3, 0x63, "Numpad3"},
    {SimKey::Kp4, 0x64, "Numpad4"},
    {SimKey::Kp5, 0x65, "Numpad5"},
    {SimKey::Kp6, 0x66, "Numpad6"},
    {SimKey::Kp7, 0x67, "Numpad7"},
    {SimKey::Kp8, 0x68, "Numpad8"},
    {SimKey::Kp9, 0x69, "Numpad9"},
    {SimKey::VolumeUp, 0xAF, "AudioVolumeUp"},
    {SimKey::VolumeDown, 0xAE, "AudioVolumeDown"},
    {SimKey::VolumeMute, 0xAD, "AudioVolumeMute"},
    {SimKey::Lang1, 0x1D, "Lang1"},
    {SimKey::Lang2, 0x1C, "Lang2"},
    {SimKey::Lang3, 0x00, "Lang3"},
    {SimKey::Lang4, 0x00, "Lang4"},
    {SimKey::Lang5, 0x00, "Lang5"},
    {SimKey::Function, kNoCode, ""},
    {SimKey::Apps, 0x5D, "ContextMenu"},
    {SimKey::Cancel, 0x03, "Abort"},
    {SimKey::Clear, 0x0C, "NumpadClear"},
    {SimKey::Kana, 0x15, "KanaLock"},
    {SimKey::Hangul, kNoCode, ""},
    {SimKey::Junja, 0x17, "HangulJeonja"},
    {SimKey::Final, 0x18, ""},
    {SimKey::Hanja, 0x19, "Lang2"},
    {SimKey::Hanji, kNoCode, ""},
    {SimKey::Print, 0x2A, "PrintScreen"},
    {SimKey::Select, 0x29, "Select"},
    {SimKey::Execute, 0x2B, "Execute"},
    {SimKey::Help, 0x2F, "Help"},
    {SimKey::Sleep, 0x5F, "Sleep"},
    {SimKey::Separator, 0x6C, "NumpadComma"},
};

constexpr bool table_follows_the_names() {
  if (std::size(kTable) != kNamedCount) return false;
  for (std::size_t i = 0; i < kNamedCount; ++i) {
    if (std::size_t{kTable[i].key} != i) return false;
  }
  return true;
}
static_assert(table_follows_the_names(), "one row per named key, in the enumeration's order");

// A table of cases made by a macro, laid out by hand.
// clang-format off
std::optional<SimKey> engine_counterpart(KeyCode::Code code) {
  switch (code) {
#define ORVELXR_SAME(name) \
  case KeyCode::name:      \
    return SimKey::name;
    ORVELXR_SAME(KeyA) ORVELXR_SAME(KeyB) ORVELXR_SAME(KeyC) ORVELXR_SAME(KeyD) ORVELXR_SAME(KeyE)
    ORVELXR_SAME(KeyF) ORVELXR_SAME(KeyG) ORVELXR_SAME(KeyH) ORVELXR_SAME(KeyI) ORVELXR_SAME(KeyJ)
    ORVELXR_SAME(KeyK) ORVELXR_SAME(KeyL) ORVELXR_SAME(KeyM) ORVELXR_SAME(KeyN) ORVELXR_SAME(KeyO)
    ORVELXR_SAME(KeyP) ORVELXR_SAME(KeyQ) ORVELXR_SAME(KeyR) ORVELXR_SAME(KeyS) ORVELXR_SAME(KeyT)
    ORVELXR_SAME(KeyU) ORVELXR_SAME(KeyV) ORVELXR_SAME(KeyW) ORVELXR_SAME(KeyX) ORVELXR_SAME(KeyY)
    ORVELXR_SAME(KeyZ) ORVELXR_SAME(F1) ORVELXR_SAME(F2) ORVELXR_SAME(F3) ORVELXR_SAME(F4)
    ORVELXR_SAME(F5) ORVELXR_SAME(F6) ORVELXR_SAME(F7) ORVELXR_SAME(F8) ORVELXR_SAME(F9)
    ORVELXR_SAME(F10) ORVELXR_SAME(F11) ORVELXR_SAME(F12) ORVELXR_SAME(Comma) ORVELXR_SAME(Equal)
    ORVELXR_SAME(Minus) ORVELXR_SAME(Quote) ORVELXR_SAME(Slash) ORVELXR_SAME(Backspace)
    ORVELXR_SAME(CapsLock) ORVELXR_SAME(ControlLeft) ORVELXR_SAME(ControlRight)
    ORVELXR_SAME(ShiftLeft) ORVELXR_SAME(ShiftRight) ORVELXR_SAME(Space) ORVELXR_SAME(Tab)
    ORVELXR_SAME(Delete) ORVELXR_SAME(End) ORVELXR_SAME(Home) ORVELXR_SAME(Insert)
    ORVELXR_SAME(PageDown) ORVELXR_SAME(PageUp) ORVELXR_SAME(NumLock) ORVELXR_SAME(Escape)
    ORVELXR_SAME(PrintScreen) ORVELXR_SAME(ScrollLock) ORVELXR_SAME(Pause)
#undef ORVELXR_SAME
    case KeyCode::Backquote: return SimKey::BackQuote;
    case KeyCode::Backslash: return SimKey::BackSlash;
    case KeyCode::BracketLeft: return SimKey::LeftBracket;
    case KeyCode::BracketRight: return SimKey::RightBracket;
    case KeyCode::Digit0: return SimKey::Num0;
    case KeyCode::Digit1: return SimKey::Num1;
    case KeyCode::Digit2: return SimKey::Num2;
    case KeyCode::Digit3: return SimKey::Num3;
    case KeyCode::Digit4: return SimKey::Num4;
    case KeyCode::Digit5: return SimKey::Num5;
    case KeyCode::Digit6: return SimKey::Num6;
    case KeyCode::Digit7: return SimKey::Num7;
    case KeyCode::Digit8: return SimKey::Num8;
    case KeyCode::Digit9: return SimKey::Num9;
    case KeyCode::Period: return SimKey::Dot;
    case KeyCode::Semicolon: return SimKey::SemiColon;
    case KeyCode::AltLeft: return SimKey::Alt;
    case KeyCode::AltRight: return SimKey::AltGr;
    case KeyCode::Enter: return SimKey::Return;
    case KeyCode::SuperLeft: return SimKey::MetaLeft;
    case KeyCode::SuperRight: return SimKey::MetaRight;
    case KeyCode::ArrowDown: return SimKey::DownArrow;
    case KeyCode::ArrowLeft: return SimKey::LeftArrow;
    case KeyCode::ArrowRight: return SimKey::RightArrow;
    case KeyCode::ArrowUp: return SimKey::UpArrow;
    default: return std::nullopt;
  }
}
// clang-format on

// The keys that only the desktop reports: they map to an engine key code, but the engine key is
// not typed back as them.
constexpr std::pair<SimKey::Name, KeyCode::Code> kSimulationOnly[] = {
    {SimKey::F13, KeyCode::F13},
    {SimKey::F14, KeyCode::F14},
    {SimKey::F15, KeyCode::F15},
    {SimKey::F16, KeyCode::F16},
    {SimKey::F17, KeyCode::F17},
    {SimKey::F18, KeyCode::F18},
    {SimKey::F19, KeyCode::F19},
    {SimKey::F20, KeyCode::F20},
    {SimKey::F21, KeyCode::F21},
    {SimKey::F22, KeyCode::F22},
    {SimKey::F23, KeyCode::F23},
    {SimKey::F24, KeyCode::F24},
    {SimKey::IntlBackslash, KeyCode::IntlBackslash},
    {SimKey::IntlRo, KeyCode::IntlRo},
    {SimKey::IntlYen, KeyCode::IntlYen},
    {SimKey::KanaMode, KeyCode::KanaMode},
    {SimKey::Lang1, KeyCode::Lang1},
    {SimKey::Lang2, KeyCode::Lang2},
    {SimKey::Lang3, KeyCode::Lang3},
    {SimKey::Lang4, KeyCode::Lang4},
    {SimKey::Lang5, KeyCode::Lang5},
    {SimKey::Select, KeyCode::Select},
    {SimKey::Help, KeyCode::Help},
    {SimKey::Sleep, KeyCode::Sleep},
    {SimKey::Kp0, KeyCode::Numpad0},
    {SimKey::Kp1, KeyCode::Numpad1},
    {SimKey::Kp2, KeyCode::Numpad2},
    {SimKey::Kp3, KeyCode::Numpad3},
    {SimKey::Kp4, KeyCode::Numpad4},
    {SimKey::Kp5, KeyCode::Numpad5},
    {SimKey::Kp6, KeyCode::Numpad6},
    {SimKey::Kp7, KeyCode::Numpad7},
    {SimKey::Kp8, KeyCode::Numpad8},
    {SimKey::Kp9, KeyCode::Numpad9},
    {SimKey::KpReturn, KeyCode::NumpadEnter},
    {SimKey::KpMinus, KeyCode::NumpadSubtract},
    {SimKey::KpPlus, KeyCode::NumpadAdd},
    {SimKey::KpMultiply, KeyCode::NumpadMultiply},
    {SimKey::KpDivide, KeyCode::NumpadDivide},
    {SimKey::KpDecimal, KeyCode::NumpadDecimal},
    {SimKey::KpEqual, KeyCode::NumpadEqual},
    {SimKey::KpComma, KeyCode::NumpadComma},
    {SimKey::VolumeUp, KeyCode::AudioVolumeUp},
    {SimKey::VolumeDown, KeyCode::AudioVolumeDown},
    {SimKey::VolumeMute, KeyCode::AudioVolumeMute},
    {SimKey::Function, KeyCode::Fn},
    {SimKey::Apps, KeyCode::ContextMenu},
    {SimKey::Cancel, KeyCode::Abort},
    {SimKey::Clear, KeyCode::NumpadClear},
    {SimKey::Kana, KeyCode::KanaMode},
    {SimKey::Hangul, KeyCode::Lang1},
    {SimKey::Hanja, KeyCode::Lang2},
    {SimKey::Hanji, KeyCode::Lang2},
    {SimKey::Junja, KeyCode::NonConvert},
    {SimKey::Final, KeyCode::NonConvert},
    {SimKey::Print, KeyCode::PrintScreen},
};

// The keysym of each named key, in table order; 0 for a key that is not typed.
std::array<std::uint32_t, kNamedCount> keysyms_of_the_table() {
  std::array<std::uint32_t, kNamedCount> out{};
  for (std::size_t i = 0; i < kNamedCount; ++i) {
    const Codes& row = kTable[i];
    if (row.virtual_key == kNoCode) continue;
    if (const auto key = platform::physical_key_from_name(row.typed_as)) out[i] = key->keysym;
  }
  return out;
}

const std::array<std::uint32_t, kNamedCount>& keysyms() {
  static const auto table = keysyms_of_the_table();
  return table;
}

}  // namespace

std::string raw_key_name(RawKey raw) {
  static constexpr std::array<std::string_view, 5> kKinds{"ScanCode", "WinVirtualKeycode",
                                                          "LinuxXorgKeycode", "LinuxConsoleKeycode",
                                                          "MacVirtualKeycode"};
  return fmt::format("{}({})", kKinds[raw.kind], raw.code);
}

std::string key_name(SimKey key) {
  if (key.name() == SimKey::Unknown) return fmt::format("Unknown({})", key.code());
  if (key.name() == SimKey::Raw) return fmt::format("RawKey({})", raw_key_name(key.raw_key()));
  return std::string(kNames[key.name()]);
}

std::optional<std::uint32_t> key_to_virtual_key(SimKey key) {
  if (key.name() == SimKey::Raw) return std::nullopt;
  if (key.name() == SimKey::Unknown) return key.code();
  const std::uint32_t code = kTable[key.name()].virtual_key;
  if (code == kNoCode) return std::nullopt;
  return code;
}

SimKey virtual_key_to_key(std::uint32_t code) {
  if (code <= 0xE2) {
    for (const Codes& row : kTable) {
      if (row.virtual_key == code) return row.key;
    }
  }
  return SimKey::unknown(code);
}

std::optional<std::uint32_t> key_to_keysym(SimKey key) {
  if (key.name() == SimKey::Unknown) key = virtual_key_to_key(key.code());
  if (!key.is_named()) return std::nullopt;
  const std::uint32_t keysym = keysyms()[key.name()];
  if (keysym == 0) return std::nullopt;
  return keysym;
}

std::optional<SimKey> keysym_to_key(std::uint32_t keysym) {
  if (keysym == 0) return std::nullopt;
  const auto& table = keysyms();
  for (std::size_t i = 0; i < kNamedCount; ++i) {
    if (table[i] == keysym) return kTable[i].key;
  }
  return std::nullopt;
}

std::optional<SimKey> key_code_to_sim_key(KeyCode key) { return engine_counterpart(key.code()); }

std::optional<KeyCode> sim_key_to_key_code(SimKey key) {
  if (!key.is_named()) return std::nullopt;
  for (const auto& [sim, code] : kSimulationOnly) {
    if (sim == key.name()) return KeyCode(code);
  }
  // The pairs that hold both ways are the forwarding table read backwards.
#define ORVELXR_BACKWARDS(code)                                                               \
  if (const auto sim = engine_counterpart(KeyCode::code); sim && sim->name() == key.name()) { \
    return KeyCode(KeyCode::code);                                                            \
  }
  ORVELXR_KEY_CODES(ORVELXR_BACKWARDS)
#undef ORVELXR_BACKWARDS
  return std::nullopt;
}

std::string unmapped_key_text(SimKey key) {
  if (key.name() == SimKey::Raw) return "Raw key: " + raw_key_name(key.raw_key());
  if (key.name() == SimKey::Unknown) return fmt::format("Unknown key: {}", key.code());
  return "Unknown key: " + key_name(key);
}

std::optional<KeyCode> key_code_of_physical_name(std::string_view name) {
  const auto key = platform::physical_key_from_xkb(name);
  if (!key) return std::nullopt;
  const auto code = engine::input::key_code_from_name(key->name);
  if (!code) return std::nullopt;
  return KeyCode(*code);
}

}  // namespace xr_stage::input_simulation
