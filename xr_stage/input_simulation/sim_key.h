#pragma once
// The keys of the input simulation: named keys with their Windows virtual-key codes (the
// numbers that key settings and remote peers use) and the key of the platform's key table each
// is typed as, an Unknown key with a virtual-key code, and the mapping from the engine's key
// codes.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/input/key_code.h"

namespace xr_stage::input_simulation {

// Every named key, in the order of the key table: where several keys share a virtual-key code,
// the one listed first is the one that code names.
// clang-format off
#define ORVELXR_SIM_KEYS(X)                                                                      \
  X(Alt) X(AltGr) X(Backspace) X(CapsLock) X(ControlLeft) X(ControlRight) X(Delete) X(DownArrow) \
  X(End) X(Escape) X(F1) X(F10) X(F11) X(F12) X(F13) X(F14) X(F15) X(F16) X(F17) X(F18) X(F19)  \
  X(F20) X(F21) X(F22) X(F23) X(F24) X(F2) X(F3) X(F4) X(F5) X(F6) X(F7) X(F8) X(F9) X(Home)     \
  X(LeftArrow) X(MetaLeft) X(MetaRight) X(PageDown) X(PageUp) X(Return) X(RightArrow)            \
  X(ShiftLeft) X(ShiftRight) X(Space) X(Tab) X(UpArrow) X(PrintScreen) X(ScrollLock) X(Pause)    \
  X(NumLock) X(BackQuote) X(Num1) X(Num2) X(Num3) X(Num4) X(Num5) X(Num6) X(Num7) X(Num8)        \
  X(Num9) X(Num0) X(Minus) X(Equal) X(KeyQ) X(KeyW) X(KeyE) X(KeyR) X(KeyT) X(KeyY) X(KeyU)      \
  X(KeyI) X(KeyO) X(KeyP) X(LeftBracket) X(RightBracket) X(KeyA) X(KeyS) X(KeyD) X(KeyF) X(KeyG) \
  X(KeyH) X(KeyJ) X(KeyK) X(KeyL) X(SemiColon) X(Quote) X(BackSlash) X(IntlBackslash) X(IntlRo)  \
  X(IntlYen) X(KanaMode) X(KeyZ) X(KeyX) X(KeyC) X(KeyV) X(KeyB) X(KeyN) X(KeyM) X(Comma) X(Dot) \
  X(Slash) X(Insert) X(KpReturn) X(KpMinus) X(KpPlus) X(KpMultiply) X(KpDivide) X(KpDecimal)     \
  X(KpEqual) X(KpComma) X(Kp0) X(Kp1) X(Kp2) X(Kp3) X(Kp4) X(Kp5) X(Kp6) X(Kp7) X(Kp8) X(Kp9)    \
  X(VolumeUp) X(VolumeDown) X(VolumeMute) X(Lang1) X(Lang2) X(Lang3) X(Lang4) X(Lang5)           \
  X(Function) X(Apps) X(Cancel) X(Clear) X(Kana) X(Hangul) X(Junja) X(Final) X(Hanja) X(Hanji)   \
  X(Print) X(Select) X(Execute) X(Help) X(Sleep) X(Separator)
// clang-format on

/// A platform's own code of a key, by the kind of code it is.
struct RawKey {
  enum Kind : std::uint8_t {
    ScanCode,
    WinVirtualKeycode,
    LinuxXorgKeycode,
    LinuxConsoleKeycode,
    MacVirtualKeycode
  };
  Kind kind = LinuxXorgKeycode;
  std::uint32_t code = 0;
  friend constexpr bool operator==(const RawKey&, const RawKey&) = default;
};

/// One key of the simulation: a named key, Unknown with a virtual-key code, or a raw platform
/// key.
class SimKey {
 public:
#define ORVELXR_SIM_KEY_ENUMERATOR(name) name,
  enum Name : std::uint8_t { ORVELXR_SIM_KEYS(ORVELXR_SIM_KEY_ENUMERATOR) Unknown, Raw };
#undef ORVELXR_SIM_KEY_ENUMERATOR

  constexpr SimKey(Name name) : name_(name) {}  // NOLINT: a name is a key
  static constexpr SimKey unknown(std::uint32_t code) {
    SimKey key(Unknown);
    key.code_ = code;
    return key;
  }

  static constexpr SimKey raw(RawKey raw) {
    SimKey key(Raw);
    key.raw_kind_ = raw.kind;
    key.code_ = raw.code;
    return key;
  }

  constexpr Name name() const { return name_; }
  /// The virtual-key code of an Unknown key, the code of a raw one; 0 for the named ones.
  constexpr std::uint32_t code() const { return code_; }
  constexpr bool is_named() const { return name_ < Unknown; }
  /// The raw key of a Raw key.
  constexpr RawKey raw_key() const { return RawKey{raw_kind_, code_}; }

  friend constexpr bool operator==(const SimKey&, const SimKey&) = default;

 private:
  Name name_;
  std::uint32_t code_ = 0;
  RawKey::Kind raw_kind_ = RawKey::LinuxXorgKeycode;
};

/// "LinuxXorgKeycode(9)".
std::string raw_key_name(RawKey raw);

/// "KeyW", "ControlLeft"; an Unknown key prints as "Unknown(65)", a raw one as
/// "RawKey(LinuxXorgKeycode(9))".
std::string key_name(SimKey key);

/// The virtual-key code of a key; none for the keys that have none and for raw keys. Unknown
/// gives its code.
std::optional<std::uint32_t> key_to_virtual_key(SimKey key);

/// The key that a virtual-key code names (the first in table order), or Unknown with the code.
SimKey virtual_key_to_key(std::uint32_t code);

/// The X keysym a key is typed as; none for a key without one. An Unknown key is typed as the
/// named key its code names, if any.
std::optional<std::uint32_t> key_to_keysym(SimKey key);

/// The named key an X keysym is typed as (the first in table order), if any.
std::optional<SimKey> keysym_to_key(std::uint32_t keysym);

/// The simulation key of an engine key code, for typing into captured windows; none for the
/// keys that are not forwarded (the number pad among them).
std::optional<SimKey> key_code_to_sim_key(engine::input::KeyCode key);

/// The engine key code of a simulation key, for the desktop's hotkeys; none for a key without
/// one (Unknown and raw keys, "Execute", "Separator").
std::optional<engine::input::KeyCode> sim_key_to_key_code(SimKey key);

/// The line that reports a key without an engine key code: "Unknown key: 255" for an Unknown
/// key, "Raw key: LinuxXorgKeycode(9)" for a raw one, "Unknown key: Execute" for a named one.
std::string unmapped_key_text(SimKey key);

/// The engine key code of a physical key by the desktop's name of it (XKB names such as "AC01",
/// "LFSH", "LWIN"); none for a name it does not know.
std::optional<engine::input::KeyCode> key_code_of_physical_name(std::string_view name);

}  // namespace xr_stage::input_simulation
