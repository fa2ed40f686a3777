#pragma once
// JSON of maps keyed by a unit enum (the key-binding and hotkey maps): an object whose keys are
// the variant names. A name the enum does not have refuses the text; a key given twice keeps its
// later value, as for every map of the settings files.

#include <array>
#include <cstddef>
#include <map>
#include <string_view>

#include "shared/common_kox/json/codec.h"

namespace common_kox::json {

template <UnitEnum E, class T>
struct Codec<std::map<E, T>> {
  static void write(Writer& w, const std::map<E, T>& v) {
    w.begin_object();
    for (const auto& [k, e] : v) {
      w.key(Codec<E>::names[static_cast<std::size_t>(k)]);
      Codec<T>::write(w, e);
    }
    w.end_object();
  }
  static bool read(Reader& r, std::map<E, T>& out) {
    out.clear();
    if (!r.begin_object("a map")) return false;
    std::string_view key;
    bool more = false;
    while (true) {
      if (!r.next_key(key, more)) return false;
      if (!more) return true;
      std::size_t index = 0;
      if (!detail::variant_index(r, Codec<E>::names, key, index)) return false;
      T value{};
      if (!Codec<T>::read(r, value)) return false;
      out.insert_or_assign(static_cast<E>(index), std::move(value));
    }
  }
};

}  // namespace common_kox::json
