#include "xr_stage/data/input_json.h"

#include <string_view>

namespace common_kox::json {
namespace {

using engine::input::KeyCode;
using engine::input::MouseButton;
using engine::input::NativeKeyCode;

// A variant that carries a value, given as a bare name.
bool payload_missing(Reader& r) { return r.invalid_type("unit variant", "newtype variant"); }

// The rest of a unit variant given in object form: {"Name": null}.
bool unit_in_object(Reader& r) { return r.read_unit("unit") && r.close_single_member_object(); }

template <class I>
bool read_code(Reader& r, std::uint32_t& out) {
  I value{};
  if (!Codec<I>::read(r, value) || !r.close_single_member_object()) return false;
  out = value;
  return true;
}

}  // namespace

void Codec<NativeKeyCode>::write(Writer& w, const NativeKeyCode& v) {
  const auto name = engine::input::native_key_kind_names[v.kind];
  if (v.kind == NativeKeyCode::Unidentified) {
    w.string(name);
    return;
  }
  w.begin_object();
  w.key(name);
  w.unsigned_integer(v.code);
  w.end_object();
}

bool Codec<NativeKeyCode>::read(Reader& r, NativeKeyCode& out) {
  std::size_t index = 0;
  bool object = false;
  if (!detail::read_variant_name(r, engine::input::native_key_kind_names, index, object)) {
    return false;
  }
  const auto kind = static_cast<NativeKeyCode::Kind>(index);
  out = NativeKeyCode{kind, 0};
  if (kind == NativeKeyCode::Unidentified) return !object || unit_in_object(r);
  if (!object) return payload_missing(r);
  const bool narrow = kind == NativeKeyCode::MacOS || kind == NativeKeyCode::Windows;
  return narrow ? read_code<std::uint16_t>(r, out.code) : read_code<std::uint32_t>(r, out.code);
}

void Codec<KeyCode>::write(Writer& w, const KeyCode& v) {
  const auto name = engine::input::key_code_name(v.code());
  if (v.code() != KeyCode::Unidentified) {
    w.string(name);
    return;
  }
  w.begin_object();
  w.key(name);
  Codec<NativeKeyCode>::write(w, v.native());
  w.end_object();
}

bool Codec<KeyCode>::read(Reader& r, KeyCode& out) {
  std::size_t index = 0;
  bool object = false;
  if (!detail::read_variant_name(r, engine::input::key_code_names(), index, object)) return false;
  const auto code = static_cast<KeyCode::Code>(index);
  if (code != KeyCode::Unidentified) {
    out = code;
    return !object || unit_in_object(r);
  }
  if (!object) return payload_missing(r);
  NativeKeyCode native;
  if (!Codec<NativeKeyCode>::read(r, native) || !r.close_single_member_object()) return false;
  out = KeyCode::unidentified(native);
  return true;
}

void Codec<MouseButton>::write(Writer& w, const MouseButton& v) {
  const auto name = engine::input::mouse_button_names[v.kind()];
  if (v.kind() != MouseButton::Other) {
    w.string(name);
    return;
  }
  w.begin_object();
  w.key(name);
  w.unsigned_integer(v.number());
  w.end_object();
}

bool Codec<MouseButton>::read(Reader& r, MouseButton& out) {
  std::size_t index = 0;
  bool object = false;
  if (!detail::read_variant_name(r, engine::input::mouse_button_names, index, object)) {
    return false;
  }
  const auto kind = static_cast<MouseButton::Kind>(index);
  if (kind != MouseButton::Other) {
    out = kind;
    return !object || unit_in_object(r);
  }
  if (!object) return payload_missing(r);
  std::uint16_t number = 0;
  if (!Codec<std::uint16_t>::read(r, number) || !r.close_single_member_object()) return false;
  out = MouseButton::other(number);
  return true;
}

}  // namespace common_kox::json
