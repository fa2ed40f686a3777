#include "xr_stage/input_simulation/sim_key.h"

#include <array>
#include <string_view>
#include <utility>

#include <fmt/core.h>

#include "platform/keyboard_keys.h"
#include "platform/virtual_keys.h"

namespace xr_stage::input_simulation {
namespace {

using engine::input::KeyCode;

// A key without a virtual-key code: every operation refuses it.
constexpr std::uint32_t kNoCode = 0xFFFF'FFFFu;
constexpr std::size_t kNamedCount = std::size_t{SimKey::Unknown};
// The keys Windows gives no virtual key of their own carry 0.
constexpr std::uint32_t kZero = 0;
using platform::virtual_key;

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
    {SimKey::Alt, virtual_key("VK_LMENU"), "AltLeft"},
    {SimKey::AltGr, virtual_key("VK_RMENU"), "AltRight"},
    {SimKey::Backspace, virtual_key("VK_BACK"), "Backspace"},
    {SimKey::CapsLock, virtual_key("VK_CAPITAL"), "CapsLock"},
    {SimKey::ControlLeft, virtual_key("VK_LCONTROL"), "ControlLeft"},
    {SimKey::ControlRight, virtual_key("VK_RCONTROL"), "ControlRight"},
    {SimKey::Delete, virtual_key("VK_DELETE"), "Delete"},
    {SimKey::DownArrow, virtual_key("VK_DOWN"), "ArrowDown"},
    {SimKey::End, virtual_key("VK_END"), "End"},
    {SimKey::Escape, virtual_key("VK_ESCAPE"), "Escape"},
    {SimKey::F1, virtual_key("VK_F1"), "F1"},
    {SimKey::F10, virtual_key("VK_F10"), "F10"},
    {SimKey::F11, virtual_key("VK_F11"), "F11"},
    {SimKey::F12, virtual_key("VK_F12"), "F12"},
    {SimKey::F13, virtual_key("VK_F13"), "F13"},
    {SimKey::F14, virtual_key("VK_F14"), "F14"},
    {SimKey::F15, virtual_key("VK_F15"), "F15"},
    {SimKey::F16, virtual_key("VK_F16"), "F16"},
    {SimKey::F17, virtual_key("VK_F17"), "F17"},
    {SimKey::F18, virtual_key("VK_F18"), "F18"},
    {SimKey::F19, virtual_key("VK_F19"), "F19"},
    {SimKey::F20, virtual_key("VK_F20"), "F20"},
    {SimKey::F21, virtual_key("VK_F21"), "F21"},
    {SimKey::F22, virtual_key("VK_F22"), "F22"},
    {SimKey::F23, virtual_key("VK_F23"), "F23"},
    {SimKey::F24, virtual_key("VK_F24"), "F24"},
    {SimKey::F2, virtual_key("VK_F2"), "F2"},
    {SimKey::F3, virtual_key("VK_F3"), "F3"},
    {SimKey::F4, virtual_key("VK_F4"), "F4"},
    {SimKey::F5, virtual_key("VK_F5"), "F5"},
    {SimKey::F6, virtual_key("VK_F6"), "F6"},
    {SimKey::F7, virtual_key("VK_F7"), "F7"},
    {SimKey::F8, virtual_key("VK_F8"), "F8"},
    {SimKey::F9, virtual_key("VK_F9"), "F9"},
    {SimKey::Home, virtual_key("VK_HOME"), "Home"},
    {SimKey::LeftArrow, virtual_key("VK_LEFT"), "ArrowLeft"},
    {SimKey::MetaLeft, virtual_key("VK_LWIN"), "SuperLeft"},
    {SimKey::MetaRight, virtual_key("VK_RWIN"), "SuperRight"},
    {SimKey::PageDown, virtual_key("VK_NEXT"), "PageDown"},
    {SimKey::PageUp, virtual_key("VK_PRIOR"), "PageUp"},
    {SimKey::Return, virtual_key("VK_RETURN"), "Enter"},
    {SimKey::RightArrow, virtual_key("VK_RIGHT"), "ArrowRight"},
    {SimKey::ShiftLeft, virtual_key("VK_LSHIFT"), "ShiftLeft"},
    {SimKey::ShiftRight, virtual_key("VK_RSHIFT"), "ShiftRight"},
    {SimKey::Space, virtual_key("VK_SPACE"), "Space"},
    {SimKey::Tab, virtual_key("VK_TAB"), "Tab"},
    {SimKey::UpArrow, virtual_key("VK_UP"), "ArrowUp"},
    {SimKey::PrintScreen, virtual_key("VK_SNAPSHOT"), "PrintScreen"},
    {SimKey::ScrollLock, virtual_key("VK_SCROLL"), "ScrollLock"},
    {SimKey::Pause, virtual_key("VK_PAUSE"), "Pause"},
    {SimKey::NumLock, virtual_key("VK_NUMLOCK"), "NumLock"},
    {SimKey::BackQuote, virtual_key("VK_OEM_3"), "Backquote"},
    {SimKey::Num1, virtual_key("VK_1"), "Digit1"},
    {SimKey::Num2, virtual_key("VK_2"), "Digit2"},
    {SimKey::Num3, virtual_key("VK_3"), "Digit3"},
    {SimKey::Num4, virtual_key("VK_4"), "Digit4"},
    {SimKey::Num5, virtual_key("VK_5"), "Digit5"},
    {SimKey::Num6, virtual_key("VK_6"), "Digit6"},
    {SimKey::Num7, virtual_key("VK_7"), "Digit7"},
    {SimKey::Num8, virtual_key("VK_8"), "Digit8"},
    {SimKey::Num9, virtual_key("VK_9"), "Digit9"},
    {SimKey::Num0, virtual_key("VK_0"), "Digit0"},
    {SimKey::Minus, virtual_key("VK_OEM_MINUS"), "Minus"},
    {SimKey::Equal, virtual_key("VK_OEM_PLUS"), "Equal"},
    {SimKey::KeyQ, virtual_key("VK_Q"), "KeyQ"},
    {SimKey::KeyW, virtual_key("VK_W"), "KeyW"},
    {SimKey::KeyE, virtual_key("VK_E"), "KeyE"},
    {SimKey::KeyR, virtual_key("VK_R"), "KeyR"},
    {SimKey::KeyT, virtual_key("VK_T"), "KeyT"},
    {SimKey::KeyY, virtual_key("VK_Y"), "KeyY"},
    {SimKey::KeyU, virtual_key("VK_U"), "KeyU"},
    {SimKey::KeyI, virtual_key("VK_I"), "KeyI"},
    {SimKey::KeyO, virtual_key("VK_O"), "KeyO"},
    {SimKey::KeyP, virtual_key("VK_P"), "KeyP"},
    {SimKey::LeftBracket, virtual_key("VK_OEM_4"), "BracketLeft"},
    {SimKey::RightBracket, virtual_key("VK_OEM_6"), "BracketRight"},
    {SimKey::KeyA, virtual_key("VK_A"), "KeyA"},
    {SimKey::KeyS, virtual_key("VK_S"), "KeyS"},
    {SimKey::KeyD, virtual_key("VK_D"), "KeyD"},
    {SimKey::KeyF, virtual_key("VK_F"), "KeyF"},
    {SimKey::KeyG, virtual_key("VK_G"), "KeyG"},
    {SimKey::KeyH, virtual_key("VK_H"), "KeyH"},
    {SimKey::KeyJ, virtual_key("VK_J"), "KeyJ"},
    {SimKey::KeyK, virtual_key("VK_K"), "KeyK"},
    {SimKey::KeyL, virtual_key("VK_L"), "KeyL"},
    {SimKey::SemiColon, virtual_key("VK_OEM_1"), "Semicolon"},
    {SimKey::Quote, virtual_key("VK_OEM_7"), "Quote"},
    {SimKey::BackSlash, virtual_key("VK_OEM_5"), "Backslash"},
    {SimKey::IntlBackslash, virtual_key("VK_OEM_102"), "IntlBackslash"},
    {SimKey::IntlRo, virtual_key("VK_OEM_102"), "IntlRo"},
    {SimKey::IntlYen, virtual_key("VK_OEM_5"), "IntlYen"},
    {SimKey::KanaMode, kZero, "KanaMode"},
    {SimKey::KeyZ, virtual_key("VK_Z"), "KeyZ"},
    {SimKey::KeyX, virtual_key("VK_X"), "KeyX"},
    {SimKey::KeyC, virtual_key("VK_C"), "KeyC"},
    {SimKey::KeyV, virtual_key("VK_V"), "KeyV"},
    {SimKey::KeyB, virtual_key("VK_B"), "KeyB"},
    {SimKey::KeyN, virtual_key("VK_N"), "KeyN"},
    {SimKey::KeyM, virtual_key("VK_M"), "KeyM"},
    {SimKey::Comma, virtual_key("VK_OEM_COMMA"), "Comma"},
    {SimKey::Dot, virtual_key("VK_OEM_PERIOD"), "Period"},
    {SimKey::Slash, virtual_key("VK_OEM_2"), "Slash"},
    {SimKey::Insert, virtual_key("VK_INSERT"), "Insert"},
    {SimKey::KpReturn, virtual_key("VK_RETURN"), "NumpadEnter"},
    {SimKey::KpMinus, virtual_key("VK_SUBTRACT"), "NumpadSubtract"},
    {SimKey::KpPlus, virtual_key("VK_ADD"), "NumpadAdd"},
    {SimKey::KpMultiply, virtual_key("VK_MULTIPLY"), "NumpadMultiply"},
    {SimKey::KpDivide, virtual_key("VK_DIVIDE"), "NumpadDivide"},
    {SimKey::KpDecimal, virtual_key("VK_DECIMAL"), "NumpadDecimal"},
    {SimKey::KpEqual, kZero, "NumpadEqual"},
    {SimKey::KpComma, kZero, "NumpadComma"},
    {SimKey::Kp0, virtual_key("VK_NUMPAD0"), "Numpad0"},
    {SimKey::Kp1, virtual_key("VK_NUMPAD1"), "Numpad1"},
    {SimKey::Kp2, virtual_key("VK_NUMPAD2"), "Numpad2"},
    {SimKey::Kp3, virtual_key("VK_NUMPAD3"), "Numpad3"},
    {SimKey::Kp4, virtual_key("VK_NUMPAD4"), "Numpad4"},
    {SimKey::Kp5, virtual_key("VK_NUMPAD5"), "Numpad5"},
    {SimKey::Kp6, virtual_key("VK_NUMPAD6"), "Numpad6"},
    {SimKey::Kp7, virtual_key("VK_NUMPAD7"), "Numpad7"},
    {SimKey::Kp8, virtual_key("VK_NUMPAD8"), "Numpad8"},
    {SimKey::Kp9, virtual_key("VK_NUMPAD9"), "Numpad9"},
    {SimKey::VolumeUp, virtual_key("VK_VOLUME_UP"), "AudioVolumeUp"},
    {SimKey::VolumeDown, virtual_key("VK_VOLUME_DOWN"), "AudioVolumeDown"},
    {SimKey::VolumeMute, virtual_key("VK_VOLUME_MUTE"), "AudioVolumeMute"},
    {SimKey::Lang1, virtual_key("VK_NONCONVERT"), "Lang1"},
    {SimKey::Lang2, virtual_key("VK_CONVERT"), "Lang2"},
    {SimKey::Lang3, kZero, "Lang3"},
    {SimKey::Lang4, kZero, "Lang4"},
    {SimKey::Lang5, kZero, "Lang5"},
    {SimKey::Function, kNoCode, ""},
    {SimKey::Apps, virtual_key("VK_APPS"), "ContextMenu"},
    {SimKey::Cancel, virtual_key("VK_CANCEL"), "Abort"},
    {SimKey::Clear, virtual_key("VK_CLEAR"), "NumpadClear"},
    {SimKey::Kana, virtual_key("VK_KANA"), "KanaLock"},
    {SimKey::Hangul, kNoCode, ""},
    {SimKey::Junja, virtual_key("VK_JUNJA"), "HangulJeonja"},
    {SimKey::Final, virtual_key("VK_FINAL"), ""},
    {SimKey::Hanja, virtual_key("VK_HANJA"), "Lang2"},
    {SimKey::Hanji, kNoCode, ""},
    {SimKey::Print, virtual_key("VK_PRINT"), "PrintScreen"},
    {SimKey::Select, virtual_key("VK_SELECT"), "Select"},
    {SimKey::Execute, virtual_key("VK_EXECUTE"), "Execute"},
    {SimKey::Help, virtual_key("VK_HELP"), "Help"},
    {SimKey::Sleep, virtual_key("VK_SLEEP"), "Sleep"},
    {SimKey::Separator, virtual_key("VK_SEPARATOR"), "NumpadComma"},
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
