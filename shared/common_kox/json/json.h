#pragma once
// Entry points of the shared records' JSON: one value to a text, one whole text to a value.

#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "shared/common_kox/json/codec.h"

namespace common_kox::json {

/// Writes `value` in the given style. Writing cannot fail; a non-finite float becomes null.
template <class T>
std::string to_json(const T& value, Style style = Style::Compact) {
  Writer w(style);
  Codec<T>::write(w, value);
  return w.take();
}

/// Writes `value` for a text that must read back: a non-finite float, a text that is not UTF-8
/// or an enum value without a name is an error.
template <class T>
tl::expected<std::string, Error> to_json_checked(const T& value, Style style) {
  Writer w(style);
  w.refuse_non_finite();
  Codec<T>::write(w, value);
  if (w.failed()) {
    return tl::unexpected(
        Error{Error::Kind::Unwritable,
              "a number that is not finite, a text that is not UTF-8 or an unnamed enum value "
              "cannot be written"});
  }
  return w.take();
}

/// Reads the whole `text` as one `T`; only white space may follow the value.
template <class T>
tl::expected<T, Error> from_json(std::string_view text) {
  Reader r(text);
  T value{};
  if (!Codec<T>::read(r, value) || !r.finish()) return tl::unexpected(r.error());
  return value;
}

}  // namespace common_kox::json
