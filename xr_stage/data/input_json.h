#pragma once
// JSON of the engine's keys and mouse buttons as the key-binding and hotkey files keep them: a
// named key or button is its name ("KeyW", "Left"); an unnamed key is
// {"Unidentified": "Unidentified"} or {"Unidentified": {"Windows": 13}} (likewise "MacOS" with a
// 16-bit code, "Android" and "Xkb" with a 32-bit code); another mouse button is {"Other": 8}.

#include <cstdint>

#include "engine/input/key_code.h"
#include "shared/common_kox/json/codec.h"

namespace common_kox::json {

template <>
struct Codec<engine::input::NativeKeyCode> {
  using Native = engine::input::NativeKeyCode;
  static void write(Writer& w, const Native& v);
  static bool read(Reader& r, Native& out);
};

template <>
struct Codec<engine::input::KeyCode> {
  static void write(Writer& w, const engine::input::KeyCode& v);
  static bool read(Reader& r, engine::input::KeyCode& out);
};

template <>
struct Codec<engine::input::MouseButton> {
  static void write(Writer& w, const engine::input::MouseButton& v);
  static bool read(Reader& r, engine::input::MouseButton& out);
};

}  // namespace common_kox::json
