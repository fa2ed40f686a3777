#include "xr_stage/input_simulation/sim_key.h"

#include <array>
#include <string_view>
#include <utility>

#include <X11/XF86keysym.h>
#include <X11/keysym.h>

#include <fmt/core.h>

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
  std::uint32_t keysym;  // 0: X has no keysym for it
};

// In table order, as the enumeration.
constexpr Codes kTable[] = {
    {SimKey::Alt, 0xA4, XK_Alt_L},
    {SimKey::AltGr, 0xA5, XK_Alt_R},
    {SimKey::Backspace, 0x08, XK_BackSpace},
    {SimKey::CapsLock, 0x14, XK_Caps_Lock},
    {SimKey::ControlLeft, 0xA2, XK_Control_L},
    {SimKey::ControlRight, 0xA3, XK_Control_R},
    {SimKey::Delete, 0x2E, XK_Delete},
    {SimKey::DownArrow, 0x28, XK_Down},
    {SimKey::End, 0x23, XK_End},
    {SimKey::Escape, 0x1B, XK_Escape},
    {SimKey::F1, 0x70, XK_F1},
    {SimKey::F10, 0x79, XK_F10},
    {SimKey::F11, 0x7A, XK_F11},
    {SimKey::F12, 0x7B, XK_F12},
    {SimKey::F13, 0x7C, XK_F13},
    {SimKey::F14, 0x7D, XK_F14},
    {SimKey::F15, 0x7E, XK_F15},
    {SimKey::F16, 0x7F, XK_F16},
    {SimKey::F17, 0x80, XK_F17},
    {SimKey::F18, 0x81, XK_F18},
    {SimKey::F19, 0x82, XK_F19},
    {SimKey::F20, 0x83, XK_F20},
    {SimKey::F21, 0x84, XK_F21},
    {SimKey::F22, 0x85, XK_F22},
    {SimKey::F23, 0x86, XK_F23},
    {SimKey::F24, 0x87, XK_F24},
    {SimKey::F2, 0x71, XK_F2},
    {SimKey::F3, 0x72, XK_F3},
    {SimKey::F4, 0x73, XK_F4},
    {SimKey::F5, 0x74, XK_F5},
    {SimKey::F6, 0x75, XK_F6},
    {SimKey::F7, 0x76, XK_F7},
    {SimKey::F8, 0x77, XK_F8},
    {SimKey::F9, 0x78, XK_F9},
    {SimKey::Home, 0x24, XK_Home},
    {SimKey::LeftArrow, 0x25, XK_Left},
    {SimKey::MetaLeft, 0x5B, XK_Super_L},
    {SimKey::MetaRight, 0x5C, XK_Super_R},
    {SimKey::PageDown, 0x22, XK_Page_Down},
    {SimKey::PageUp, 0x21, XK_Page_Up},
    {SimKey::Return, 0x0D, XK_Return},
    {SimKey::RightArrow, 0x27, XK_Right},
    {SimKey::ShiftLeft, 0xA0, XK_Shift_L},
    {SimKey::ShiftRight, 0xA1, XK_Shift_R},
    {SimKey::Space, 0x20, XK_space},
    {SimKey::Tab, 0x09, XK_Tab},
    {SimKey::UpArrow, 0x26, XK_Up},
    {SimKey::PrintScreen, 0x2C, XK_Print},
    {SimKey::ScrollLock, 0x91, XK_Scroll_Lock},
    {SimKey::Pause, 0x13, XK_Pause},
    {SimKey::NumLock, 0x90, XK_Num_Lock},
    {SimKey::BackQuote, 0xC0, XK_grave},
    {SimKey::Num1, 0x31, XK_1},
    {SimKey::Num2, 0x32, XK_2},
    {SimKey::Num3, 0x33, XK_3},
    {SimKey::Num4, 0x34, XK_4},
    {SimKey::Num5, 0x35, XK_5},
    {SimKey::Num6, 0x36, XK_6},
    {SimKey::Num7, 0x37, XK_7},
    {SimKey::Num8, 0x38, XK_8},
    {SimKey::Num9, 0x39, XK_9},
    {SimKey::Num0, 0x30, XK_0},
    {SimKey::Minus, 0xBD, XK_minus},
    {SimKey::Equal, 0xBB, XK_equal},
    {SimKey::KeyQ, 0x51, XK_q},
    {SimKey::KeyW, 0x57, XK_w},
    {SimKey::KeyE, 0x45, XK_e},
    {SimKey::KeyR, 0x52, XK_r},
    {SimKey::KeyT, 0x54, XK_t},
    {SimKey::KeyY, 0x59, XK_y},
    {SimKey::KeyU, 0x55, XK_u},
    {SimKey::KeyI, 0x49, XK_i},
    {SimKey::KeyO, 0x4F, XK_o},
    {SimKey::KeyP, 0x50, XK_p},
    {SimKey::LeftBracket, 0xDB, XK_bracketleft},
    {SimKey::RightBracket, 0xDD, XK_bracketright},
    {SimKey::KeyA, 0x41, XK_a},
    {SimKey::KeyS, 0x53, XK_s},
    {SimKey::KeyD, 0x44, XK_d},
    {SimKey::KeyF, 0x46, XK_f},
    {SimKey::KeyG, 0x47, XK_g},
    {SimKey::KeyH, 0x48, XK_h},
    {SimKey::KeyJ, 0x4A, XK_j},
    {SimKey::KeyK, 0x4B, XK_k},
    {SimKey::KeyL, 0x4C, XK_l},
    {SimKey::SemiColon, 0xBA, XK_semicolon},
    {SimKey::Quote, 0xDE, XK_apostrophe},
    {SimKey::BackSlash, 0xDC, XK_backslash},
    {SimKey::IntlBackslash, 0xE2, XK_less},
    {SimKey::IntlRo, 0xE2, 0},
    {SimKey::IntlYen, 0xDC, XK_yen},
    {SimKey::KanaMode, 0x00, XK_Hiragana_Katakana},
    {SimKey::KeyZ, 0x5A, XK_z},
    {SimKey::KeyX, 0x58, XK_x},
    {SimKey::KeyC, 0x43, XK_c},
    {SimKey::KeyV, 0x56, XK_v},
    {SimKey::KeyB, 0x42, XK_b},
    {SimKey::KeyN, 0x4E, XK_n},
    {SimKey::KeyM, 0x4D, XK_m},
    {SimKey::Comma, 0xBC, XK_comma},
    {SimKey::Dot, 0xBE, XK_period},
    {SimKey::Slash, 0xBF, XK_slash},
    {SimKey::Insert, 0x2D, XK_Insert},
    {SimKey::KpReturn, 0x0D, XK_KP_Enter},
    {SimKey::KpMinus, 0x6D, XK_KP_Subtract},
    {SimKey::KpPlus, 0x6B, XK_KP_Add},
    {SimKey::KpMultiply, 0x6A, XK_KP_Multiply},
    {SimKey::KpDivide, 0x6F, XK_KP_Divide},
    {SimKey::KpDecimal, 0x6E, XK_KP_Decimal},
    {SimKey::KpEqual, 0x00, XK_KP_Equal},
    {SimKey::KpComma, 0x00, XK_KP_Separator},
    {SimKey::Kp0, 0x60, XK_KP_0},
    {SimKey::Kp1, 0x61, XK_KP_1},
    {SimKey::Kp2, 0x62, XK_KP_2},
    {SimKey::Kp3, 0x63, XK_KP_3},
    {SimKey::Kp4, 0x64, XK_KP_4},
    {SimKey::Kp5, 0x65, XK_KP_5},
    {SimKey::Kp6, 0x66, XK_KP_6},
    {SimKey::Kp7, 0x67, XK_KP_7},
    {SimKey::Kp8, 0x68, XK_KP_8},
    {SimKey::Kp9, 0x69, XK_KP_9},
    {SimKey::VolumeUp, 0xAF, XF86XK_AudioRaiseVolume},
    {SimKey::VolumeDown, 0xAE, XF86XK_AudioLowerVolume},
    {SimKey::VolumeMute, 0xAD, XF86XK_AudioMute},
    {SimKey::Lang1, 0x1D, XK_Hangul},
    {SimKey::Lang2, 0x1C, XK_Hangul_Hanja},
    {SimKey::Lang3, 0x00, XK_Katakana},
    {SimKey::Lang4, 0x00, XK_Hiragana},
    {SimKey::Lang5, 0x00, XK_Zenkaku_Hankaku},
    {SimKey::Function, kNoCode, 0},
    {SimKey::Apps, 0x5D, XK_Menu},
    {SimKey::Cancel, 0x03, XK_Cancel},
    {SimKey::Clear, 0x0C, XK_Clear},
    {SimKey::Kana, 0x15, XK_Kana_Lock},
    {SimKey::Hangul, kNoCode, 0},
    {SimKey::Junja, 0x17, XK_Hangul_Jeonja},
    {SimKey::Final, 0x18, 0},
    {SimKey::Hanja, 0x19, XK_Hangul_Hanja},
    {SimKey::Hanji, kNoCode, 0},
    {SimKey::Print, 0x2A, XK_Print},
    {SimKey::Select, 0x29, XK_Select},
    {SimKey::Execute, 0x2B, XK_Execute},
    {SimKey::Help, 0x2F, XK_Help},
    {SimKey::Sleep, 0x5F, XF86XK_Sleep},
    {SimKey::Separator, 0x6C, XK_KP_Separator},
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

// The desktop's (XKB's) names of the physical keys, with the common alternative names, and the
// engine's name of the same place: a key heard on any layout is the key recorded in the window.
constexpr std::pair<std::string_view, KeyCode::Code> kPhysicalNames[] = {
    {"TLDE", KeyCode::Backquote},
    {"AE01", KeyCode::Digit1},
    {"AE02", KeyCode::Digit2},
    {"AE03", KeyCode::Digit3},
    {"AE04", KeyCode::Digit4},
    {"AE05", KeyCode::Digit5},
    {"AE06", KeyCode::Digit6},
    {"AE07", KeyCode::Digit7},
    {"AE08", KeyCode::Digit8},
    {"AE09", KeyCode::Digit9},
    {"AE10", KeyCode::Digit0},
    {"AE11", KeyCode::Minus},
    {"AE12", KeyCode::Equal},
    {"AE13", KeyCode::IntlYen},
    {"BKSP", KeyCode::Backspace},
    {"TAB", KeyCode::Tab},
    {"AD01", KeyCode::KeyQ},
    {"AD02", KeyCode::KeyW},
    {"AD03", KeyCode::KeyE},
    {"AD04", KeyCode::KeyR},
    {"AD05", KeyCode::KeyT},
    {"AD06", KeyCode::KeyY},
    {"AD07", KeyCode::KeyU},
    {"AD08", KeyCode::KeyI},
    {"AD09", KeyCode::KeyO},
    {"AD10", KeyCode::KeyP},
    {"AD11", KeyCode::BracketLeft},
    {"AD12", KeyCode::BracketRight},
    {"BKSL", KeyCode::Backslash},
    {"AC12", KeyCode::Backslash},
    {"CAPS", KeyCode::CapsLock},
    {"AC01", KeyCode::KeyA},
    {"AC02", KeyCode::KeyS},
    {"AC03", KeyCode::KeyD},
    {"AC04", KeyCode::KeyF},
    {"AC05", KeyCode::KeyG},
    {"AC06", KeyCode::KeyH},
    {"AC07", KeyCode::KeyJ},
    {"AC08", KeyCode::KeyK},
    {"AC09", KeyCode::KeyL},
    {"AC10", KeyCode::Semicolon},
    {"AC11", KeyCode::Quote},
    {"RTRN", KeyCode::Enter},
    {"LFSH", KeyCode::ShiftLeft},
    {"LSGT", KeyCode::IntlBackslash},
    {"AB01", KeyCode::KeyZ},
    {"AB02", KeyCode::KeyX},
    {"AB03", KeyCode::KeyC},
    {"AB04", KeyCode::KeyV},
    {"AB05", KeyCode::KeyB},
    {"AB06", KeyCode::KeyN},
    {"AB07", KeyCode::KeyM},
    {"AB08", KeyCode::Comma},
    {"AB09", KeyCode::Period},
    {"AB10", KeyCode::Slash},
    {"AB11", KeyCode::IntlRo},
    {"RTSH", KeyCode::ShiftRight},
    {"LCTL", KeyCode::ControlLeft},
    {"LWIN", KeyCode::SuperLeft},
    {"LMTA", KeyCode::SuperLeft},
    {"LALT", KeyCode::AltLeft},
    {"SPCE", KeyCode::Space},
    {"RALT", KeyCode::AltRight},
    {"RWIN", KeyCode::SuperRight},
    {"RMTA", KeyCode::SuperRight},
    {"COMP", KeyCode::ContextMenu},
    {"MENU", KeyCode::ContextMenu},
    {"RCTL", KeyCode::ControlRight},
    {"ESC", KeyCode::Escape},
    {"FK01", KeyCode::F1},
    {"FK02", KeyCode::F2},
    {"FK03", KeyCode::F3},
    {"FK04", KeyCode::F4},
    {"FK05", KeyCode::F5},
    {"FK06", KeyCode::F6},
    {"FK07", KeyCode::F7},
    {"FK08", KeyCode::F8},
    {"FK09", KeyCode::F9},
    {"FK10", KeyCode::F10},
    {"FK11", KeyCode::F11},
    {"FK12", KeyCode::F12},
    {"FK13", KeyCode::F13},
    {"FK14", KeyCode::F14},
    {"FK15", KeyCode::F15},
    {"FK16", KeyCode::F16},
    {"FK17", KeyCode::F17},
    {"FK18", KeyCode::F18},
    {"FK19", KeyCode::F19},
    {"FK20", KeyCode::F20},
    {"FK21", KeyCode::F21},
    {"FK22", KeyCode::F22},
    {"FK23", KeyCode::F23},
    {"FK24", KeyCode::F24},
    {"PRSC", KeyCode::PrintScreen},
    {"SCLK", KeyCode::ScrollLock},
    {"PAUS", KeyCode::Pause},
    {"INS", KeyCode::Insert},
    {"HOME", KeyCode::Home},
    {"PGUP", KeyCode::PageUp},
    {"DELE", KeyCode::Delete},
    {"END", KeyCode::End},
    {"PGDN", KeyCode::PageDown},
    {"UP", KeyCode::ArrowUp},
    {"LEFT", KeyCode::ArrowLeft},
    {"DOWN", KeyCode::ArrowDown},
    {"RGHT", KeyCode::ArrowRight},
    {"NMLK", KeyCode::NumLock},
    {"KPDV", KeyCode::NumpadDivide},
    {"KPMU", KeyCode::NumpadMultiply},
    {"KPSU", KeyCode::NumpadSubtract},
    {"KPAD", KeyCode::NumpadAdd},
    {"KPEN", KeyCode::NumpadEnter},
    {"KPDL", KeyCode::NumpadDecimal},
    {"KPEQ", KeyCode::NumpadEqual},
    {"KPCO", KeyCode::NumpadComma},
    {"KPDC", KeyCode::NumpadComma},
    {"KP0", KeyCode::Numpad0},
    {"KP1", KeyCode::Numpad1},
    {"KP2", KeyCode::Numpad2},
    {"KP3", KeyCode::Numpad3},
    {"KP4", KeyCode::Numpad4},
    {"KP5", KeyCode::Numpad5},
    {"KP6", KeyCode::Numpad6},
    {"KP7", KeyCode::Numpad7},
    {"KP8", KeyCode::Numpad8},
    {"KP9", KeyCode::Numpad9},
    {"HKTG", KeyCode::KanaMode},
    {"HNGL", KeyCode::Lang1},
    {"HJCV", KeyCode::Lang2},
    {"KATA", KeyCode::Katakana},
    {"HIRA", KeyCode::Hiragana},
    {"HENK", KeyCode::Convert},
    {"MUHE", KeyCode::NonConvert},
    {"MUTE", KeyCode::AudioVolumeMute},
    {"VOL-", KeyCode::AudioVolumeDown},
    {"VOL+", KeyCode::AudioVolumeUp},
    {"POWR", KeyCode::Power},
    {"STOP", KeyCode::BrowserStop},
    {"AGAI", KeyCode::Again},
    {"PROP", KeyCode::Props},
    {"UNDO", KeyCode::Undo},
    {"COPY", KeyCode::Copy},
    {"OPEN", KeyCode::Open},
    {"PAST", KeyCode::Paste},
    {"FIND", KeyCode::Find},
    {"CUT", KeyCode::Cut},
    {"HELP", KeyCode::Help},
};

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
  const Codes& row = kTable[key.name()];
  if (row.virtual_key == kNoCode || row.keysym == 0) return std::nullopt;
  return row.keysym;
}

std::optional<SimKey> keysym_to_key(std::uint32_t keysym) {
  if (keysym == 0) return std::nullopt;
  for (const Codes& row : kTable) {
    if (row.keysym == keysym && row.virtual_key != kNoCode) return row.key;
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
  for (const auto& [xkb, code] : kPhysicalNames) {
    if (xkb == name) return KeyCode(code);
  }
  return std::nullopt;
}

}  // namespace xr_stage::input_simulation
