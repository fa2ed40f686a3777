#pragma once
// The engine's key and mouse-button vocabulary. A key is its physical place on a US layout, named
// as the W3C UI Events "code" values ("KeyW", "ControlLeft", "SuperLeft" for the Windows key); a
// key without such a name is Unidentified and keeps the platform's own code. These names are the
// ones key bindings and hotkeys are saved under.

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace engine::input {

/// The platform's own code of a key that has no name; `code` is 16-bit for MacOS and Windows.
struct NativeKeyCode {
  enum Kind : std::uint8_t { Unidentified, Android, MacOS, Windows, Xkb };
  Kind kind = Unidentified;
  std::uint32_t code = 0;

  static constexpr NativeKeyCode android(std::uint32_t c) { return {Android, c}; }
  static constexpr NativeKeyCode macos(std::uint16_t c) { return {MacOS, c}; }
  static constexpr NativeKeyCode windows(std::uint16_t c) { return {Windows, c}; }
  static constexpr NativeKeyCode xkb(std::uint32_t c) { return {Xkb, c}; }

  friend constexpr bool operator==(const NativeKeyCode&, const NativeKeyCode&) = default;
  friend constexpr auto operator<=>(const NativeKeyCode&, const NativeKeyCode&) = default;
};

/// Names of the native kinds, in the order of NativeKeyCode::Kind.
inline constexpr std::array<std::string_view, 5> native_key_kind_names{"Unidentified", "Android",
                                                                       "MacOS", "Windows", "Xkb"};

// Every named key, in the engine's order (Unidentified comes before them).
// clang-format off
#define ORVELXR_KEY_CODES(X)                                                                     \
  X(Backquote) X(Backslash) X(BracketLeft) X(BracketRight) X(Comma) X(Digit0) X(Digit1)          \
  X(Digit2) X(Digit3) X(Digit4) X(Digit5) X(Digit6) X(Digit7) X(Digit8) X(Digit9) X(Equal)       \
  X(IntlBackslash) X(IntlRo) X(IntlYen) X(KeyA) X(KeyB) X(KeyC) X(KeyD) X(KeyE) X(KeyF) X(KeyG)  \
  X(KeyH) X(KeyI) X(KeyJ) X(KeyK) X(KeyL) X(KeyM) X(KeyN) X(KeyO) X(KeyP) X(KeyQ) X(KeyR)        \
  X(KeyS) X(KeyT) X(KeyU) X(KeyV) X(KeyW) X(KeyX) X(KeyY) X(KeyZ) X(Minus) X(Period) X(Quote)    \
  X(Semicolon) X(Slash) X(AltLeft) X(AltRight) X(Backspace) X(CapsLock) X(ContextMenu)           \
  X(ControlLeft) X(ControlRight) X(Enter) X(SuperLeft) X(SuperRight) X(ShiftLeft) X(ShiftRight)  \
  X(Space) X(Tab) X(Convert) X(KanaMode) X(Lang1) X(Lang2) X(Lang3) X(Lang4) X(Lang5)            \
  X(NonConvert) X(Delete) X(End) X(Help) X(Home) X(Insert) X(PageDown) X(PageUp) X(ArrowDown)    \
  X(ArrowLeft) X(ArrowRight) X(ArrowUp) X(NumLock) X(Numpad0) X(Numpad1) X(Numpad2) X(Numpad3)   \
  X(Numpad4) X(Numpad5) X(Numpad6) X(Numpad7) X(Numpad8) X(Numpad9) X(NumpadAdd)                 \
  X(NumpadBackspace) X(NumpadClear) X(NumpadClearEntry) X(NumpadComma) X(NumpadDecimal)          \
  X(NumpadDivide) X(NumpadEnter) X(NumpadEqual) X(NumpadHash) X(NumpadMemoryAdd)                 \
  X(NumpadMemoryClear) X(NumpadMemoryRecall) X(NumpadMemoryStore) X(NumpadMemorySubtract)        \
  X(NumpadMultiply) X(NumpadParenLeft) X(NumpadParenRight) X(NumpadStar) X(NumpadSubtract)       \
  X(Escape) X(Fn) X(FnLock) X(PrintScreen) X(ScrollLock) X(Pause) X(BrowserBack)                 \
  X(BrowserFavorites) X(BrowserForward) X(BrowserHome) X(BrowserRefresh) X(BrowserSearch)        \
  X(BrowserStop) X(Eject) X(LaunchApp1) X(LaunchApp2) X(LaunchMail) X(MediaPlayPause)            \
  X(MediaSelect) X(MediaStop) X(MediaTrackNext) X(MediaTrackPrevious) X(Power) X(Sleep)          \
  X(AudioVolumeDown) X(AudioVolumeMute) X(AudioVolumeUp) X(WakeUp) X(Meta) X(Hyper) X(Turbo)     \
  X(Abort) X(Resume) X(Suspend) X(Again) X(Copy) X(Cut) X(Find) X(Open) X(Paste) X(Props)        \
  X(Select) X(Undo) X(Hiragana) X(Katakana) X(F1) X(F2) X(F3) X(F4) X(F5) X(F6) X(F7) X(F8)      \
  X(F9) X(F10) X(F11) X(F12) X(F13) X(F14) X(F15) X(F16) X(F17) X(F18) X(F19) X(F20) X(F21)      \
  X(F22) X(F23) X(F24) X(F25) X(F26) X(F27) X(F28) X(F29) X(F30) X(F31) X(F32) X(F33) X(F34)     \
  X(F35)
// clang-format on

/// A physical keyboard key. `KeyCode::KeyW` is a key; an unnamed key carries its native code.
class KeyCode {
 public:
#define ORVELXR_KEY_ENUMERATOR(name) name,
  enum Code : std::uint8_t { Unidentified, ORVELXR_KEY_CODES(ORVELXR_KEY_ENUMERATOR) };
#undef ORVELXR_KEY_ENUMERATOR

  constexpr KeyCode(Code code = Unidentified) : code_(code) {}  // NOLINT: a name is a key
  static constexpr KeyCode unidentified(NativeKeyCode native) {
    KeyCode key(Unidentified);
    key.native_ = native;
    return key;
  }

  constexpr Code code() const { return code_; }
  /// The platform's code; meaningful for Unidentified keys only.
  constexpr NativeKeyCode native() const { return native_; }

  /// Equal when the names are equal and, for unnamed keys, the native codes too.
  friend constexpr bool operator==(const KeyCode&, const KeyCode&) = default;
  friend constexpr auto operator<=>(const KeyCode&, const KeyCode&) = default;

 private:
  Code code_;
  NativeKeyCode native_{};
};

/// Number of key names, Unidentified included.
inline constexpr std::size_t key_code_count = std::size_t{KeyCode::F35} + 1;

/// The names of every KeyCode::Code, indexed by the code ("Unidentified" first).
const std::array<std::string_view, key_code_count>& key_code_names();
std::string_view key_code_name(KeyCode::Code code);
/// The code with exactly this name (case-sensitive); none for any other text.
std::optional<KeyCode::Code> key_code_from_name(std::string_view name);

/// A mouse button: the five usual ones, or another by the platform's number.
class MouseButton {
 public:
  enum Kind : std::uint8_t { Left, Right, Middle, Back, Forward, Other };

  constexpr MouseButton(Kind kind = Left) : kind_(kind) {}  // NOLINT: a kind is a button
  static constexpr MouseButton other(std::uint16_t number) {
    MouseButton b(Other);
    b.number_ = number;
    return b;
  }

  constexpr Kind kind() const { return kind_; }
  /// The button number of an Other button; 0 for the named ones.
  constexpr std::uint16_t number() const { return number_; }

  friend constexpr bool operator==(const MouseButton&, const MouseButton&) = default;
  friend constexpr auto operator<=>(const MouseButton&, const MouseButton&) = default;

 private:
  Kind kind_;
  std::uint16_t number_ = 0;
};

/// Names of the mouse-button kinds, in the order of MouseButton::Kind.
inline constexpr std::array<std::string_view, 6> mouse_button_names{"Left", "Right",   "Middle",
                                                                    "Back", "Forward", "Other"};

}  // namespace engine::input

template <>
struct std::hash<engine::input::KeyCode> {
  std::size_t operator()(const engine::input::KeyCode& k) const noexcept {
    return (std::size_t{k.code()} << 40) ^ (std::size_t{k.native().kind} << 32) ^ k.native().code;
  }
};

template <>
struct std::hash<engine::input::MouseButton> {
  std::size_t operator()(const engine::input::MouseButton& b) const noexcept {
    return (std::size_t{b.kind()} << 16) | b.number();
  }
};
