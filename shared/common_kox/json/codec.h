#pragma once
// The one JSON codec of the shared records: `Codec<T>::write` and `Codec<T>::read` for scalars,
// texts, optionals, lists, pairs, maps, sets, and every record and enum that declares its schema
// (schema.h). Reading follows the records' rules: unknown keys skipped, duplicate keys refused,
// the first missing required key named, records also as arrays, unit variants as a name or as
// {"Name": null}.

#include <array>
#include <cfloat>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/format.h>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "shared/common_kox/json/reader.h"
#include "shared/common_kox/json/schema.h"
#include "shared/common_kox/json/writer.h"

namespace common_kox::json {

template <class T>
struct Codec;

// ---- concepts for the declared kinds ----

template <class T>
concept Record = requires {
  T::json_schema().fields;
};

template <class T>
concept UnitEnum = std::is_enum_v<T> && requires(T v) {
  json_names(v);
};

template <class... A>
std::variant<A...> variant_base_of(const std::variant<A...>&);

template <class T>
concept DataEnum = requires(const T& v) {
  variant_base_of(v);
  { T::json_name } -> std::convertible_to<std::string_view>;
};

template <class T>
using variant_base_t = decltype(variant_base_of(std::declval<const T&>()));

// ---- scalars ----

template <>
struct Codec<bool> {
  static void write(Writer& w, bool v) { w.boolean(v); }
  static bool read(Reader& r, bool& out) { return r.read_bool(out); }
};

template <>
struct Codec<std::string> {
  static void write(Writer& w, const std::string& v) { w.string(v); }
  static bool read(Reader& r, std::string& out) { return r.read_string(out); }
};

template <class I>
constexpr std::string_view integer_name() {
  constexpr bool s = std::is_signed_v<I>;
  switch (sizeof(I)) {
    case 1:
      return s ? "i8" : "u8";
    case 2:
      return s ? "i16" : "u16";
    case 4:
      return s ? "i32" : "u32";
    default:
      return s ? "i64" : "u64";
  }
}

std::string found_float(double v);

template <std::integral I>
requires(!std::same_as<I, bool>) struct Codec<I> {
  static void write(Writer& w, I v) {
    if constexpr (std::is_signed_v<I>) {
      w.signed_integer(v);
    } else {
      w.unsigned_integer(v);
    }
  }
  static bool read(Reader& r, I& out) {
    constexpr std::string_view name = integer_name<I>();
    Number n;
    if (!r.read_number(n, name)) return false;
    switch (n.kind) {
      case Number::Kind::Float:
        return r.invalid_type(found_float(n.f), name);
      case Number::Kind::Unsigned:
        if (n.u > static_cast<std::uint64_t>(std::numeric_limits<I>::max())) {
          return r.invalid_value(fmt::format("integer `{}`", n.u), name);
        }
        out = static_cast<I>(n.u);
        return true;
      case Number::Kind::Signed:
        if (std::is_unsigned_v<I> ||
            n.i < static_cast<std::int64_t>(std::numeric_limits<I>::min())) {
          return r.invalid_value(fmt::format("integer `{}`", n.i), name);
        }
        out = static_cast<I>(n.i);
        return true;
    }
    return false;
  }
};

template <std::floating_point F>
struct Codec<F> {
  static void write(Writer& w, F v) { w.number(v); }
  static bool read(Reader& r, F& out) {
    constexpr std::string_view name = std::is_same_v<F, float> ? "f32" : "f64";
    Number n;
    if (!r.read_number(n, name)) return false;
    double v = n.kind == Number::Kind::Float    ? n.f
               : n.kind == Number::Kind::Signed ? static_cast<double>(n.i)
                                                : static_cast<double>(n.u);
    if constexpr (std::is_same_v<F, float>) {
      // Past the largest float plus half a step a value would round to infinity, which no
      // writer can give back.
      constexpr double kFloatLimit = 0x1.ffffffp127;
      if (std::fabs(v) >= kFloatLimit) return r.invalid_value(found_float(v), name);
    }
    out = static_cast<F>(v);
    return true;
  }
};

// ---- containers ----

template <class T>
struct Codec<std::optional<T>> {
  static void write(Writer& w, const std::optional<T>& v) {
    if (v) {
      Codec<T>::write(w, *v);
    } else {
      w.null();
    }
  }
  static bool read(Reader& r, std::optional<T>& out) {
    if (r.peek() == 'n') {
      if (!r.take_null()) return false;
      out.reset();
      return true;
    }
    T value{};
    if (!Codec<T>::read(r, value)) return false;
    out = std::move(value);
    return true;
  }
};

namespace detail {

// Lists and sets: a JSON array of their elements.
template <class C, class T>
struct SequenceCodec {
  static void write(Writer& w, const C& v) {
    w.begin_array();
    for (const auto& e : v) Codec<T>::write(w, e);
    w.end_array();
  }
  static bool read(Reader& r, C& out) {
    out.clear();
    if (!r.begin_array("a sequence")) return false;
    bool more = false;
    while (true) {
      if (!r.next_element(more)) return false;
      if (!more) return true;
      T value{};
      if (!Codec<T>::read(r, value)) return false;
      out.insert(out.end(), std::move(value));
    }
  }
};

}  // namespace detail

template <class T>
struct Codec<std::vector<T>> : detail::SequenceCodec<std::vector<T>, T> {};

template <class T>
struct Codec<std::set<T>> : detail::SequenceCodec<std::set<T>, T> {};

/// Maps are objects keyed by text; a key given twice keeps its later value.
template <class T>
struct Codec<std::map<std::string, T>> {
  static void write(Writer& w, const std::map<std::string, T>& v) {
    w.begin_object();
    for (const auto& [k, e] : v) {
      w.key(k);
      Codec<T>::write(w, e);
    }
    w.end_object();
  }
  static bool read(Reader& r, std::map<std::string, T>& out) {
    out.clear();
    if (!r.begin_object("a map")) return false;
    std::string_view key;
    bool more = false;
    while (true) {
      if (!r.next_key(key, more)) return false;
      if (!more) return true;
      std::string name(key);
      T value{};
      if (!Codec<T>::read(r, value)) return false;
      out.insert_or_assign(std::move(name), std::move(value));
    }
  }
};

namespace detail {

// Reads the elements of an open array into `targets` in order; `expected` names the shape.
template <class... T>
bool read_elements(Reader& r, std::string_view expected, T&... targets) {
  bool ok = true;
  std::size_t index = 0;
  auto one = [&](auto& target) {
    if (!ok) return;
    bool more = false;
    if (!r.next_element(more)) {
      ok = false;
    } else if (!more) {
      ok = r.invalid_length(index, expected);
    } else {
      ok = Codec<std::remove_cvref_t<decltype(target)>>::read(r, target);
    }
    ++index;
  };
  (one(targets), ...);
  return ok && r.end_array();
}

template <class... T>
void write_elements(Writer& w, const T&... values) {
  w.begin_array();
  (Codec<T>::write(w, values), ...);
  w.end_array();
}

}  // namespace detail

template <class T, std::size_t N>
struct Codec<std::array<T, N>> {
  static void write(Writer& w, const std::array<T, N>& v) {
    w.begin_array();
    for (const auto& e : v) Codec<T>::write(w, e);
    w.end_array();
  }
  static bool read(Reader& r, std::array<T, N>& out) {
    const auto expected = fmt::format("an array of length {}", N);
    if (!r.begin_array(expected)) return false;
    return std::apply([&](auto&... e) { return detail::read_elements(r, expected, e...); }, out);
  }
};

template <class... T>
struct Codec<std::tuple<T...>> {
  static void write(Writer& w, const std::tuple<T...>& v) {
    std::apply([&](const auto&... e) { detail::write_elements(w, e...); }, v);
  }
  static bool read(Reader& r, std::tuple<T...>& out) {
    const auto expected = fmt::format("a tuple of size {}", sizeof...(T));
    if (!r.begin_array(expected)) return false;
    return std::apply([&](auto&... e) { return detail::read_elements(r, expected, e...); }, out);
  }
};

template <class A, class B>
struct Codec<std::pair<A, B>> {
  static void write(Writer& w, const std::pair<A, B>& v) {
    detail::write_elements(w, v.first, v.second);
  }
  static bool read(Reader& r, std::pair<A, B>& out) {
    if (!r.begin_array("a tuple of size 2")) return false;
    return detail::read_elements(r, "a tuple of size 2", out.first, out.second);
  }
};

/// Vectors and quaternions are arrays of their components (x, y, z[, w]).
template <>
struct Codec<glm::vec3> {
  static void write(Writer& w, const glm::vec3& v) { detail::write_elements(w, v.x, v.y, v.z); }
  static bool read(Reader& r, glm::vec3& out) {
    if (!r.begin_array("a tuple of size 3")) return false;
    return detail::read_elements(r, "a tuple of size 3", out.x, out.y, out.z);
  }
};

template <>
struct Codec<glm::quat> {
  static void write(Writer& w, const glm::quat& q) {
    detail::write_elements(w, q.x, q.y, q.z, q.w);
  }
  static bool read(Reader& r, glm::quat& out) {
    if (!r.begin_array("a tuple of size 4")) return false;
    return detail::read_elements(r, "a tuple of size 4", out.x, out.y, out.z, out.w);
  }
};

// ---- records ----

namespace detail {

template <class C, class... F>
void write_fields(Writer& w, const C& value, const std::tuple<F...>& fields) {
  w.begin_object();
  std::apply(
      [&](const auto&... f) {
        ((w.key(f.name),
          Codec<typename std::decay_t<decltype(f)>::Member>::write(w, value.*f.member)),
         ...);
      },
      fields);
  if constexpr (KeepsUnknownMembers<C>) {
    for (const auto& [key, text] : value.unknown_members) {
      w.key(key);
      w.raw(text);
    }
  }
  w.end_object();
}

template <class C, class Fd>
bool read_field(Reader& r, C& out, const Fd& f) {
  return Codec<typename Fd::Member>::read(r, out.*f.member);
}

// Gives a missing field its value; false (with the error) for a required one.
template <class C, class Fd>
bool resolve_missing(Reader& r, C& out, const Fd& f) {
  switch (f.missing) {
    case Missing::Optional:
      out.*f.member = typename Fd::Member{};
      return true;
    case Missing::Default:
      out.*f.member = *f.default_value;
      return true;
    case Missing::Required:
      break;
  }
  return r.fail(fmt::format("missing field `{}`", f.name), Error::Kind::Content);
}

template <class C, class... F, std::size_t... I>
bool read_field_at(Reader& r, C& out, const std::tuple<F...>& fields, std::size_t index,
                   std::index_sequence<I...>) {
  bool ok = false;
  (void)((index == I ? (ok = read_field(r, out, std::get<I>(fields)), true) : false) || ...);
  return ok;
}

template <class... F>
std::size_t field_index(const std::tuple<F...>& fields, std::string_view key) {
  std::size_t found = sizeof...(F);
  std::size_t i = 0;
  std::apply(
      [&](const auto&... f) { (void)((f.name == key ? (found = i, true) : (++i, false)) || ...); },
      fields);
  return found;
}

/// Reads a record (or a struct variant's fields) as an object or as an array of its values.
/// `what` is "struct Name" or "struct variant Enum::Name".
template <class C, class... F>
bool read_fields(Reader& r, C& out, const std::tuple<F...>& fields, std::string_view what) {
  constexpr std::size_t n = sizeof...(F);
  static_assert(n <= 64, "records have at most 64 fields");
  if (r.peek() == '[') {
    if (!r.begin_array(what)) return false;
    bool ok = true;
    bool ended = false;
    std::size_t index = 0;
    auto one = [&](const auto& f) {
      if (!ok) return;
      bool more = false;
      if (!ended) {
        if (!r.next_element(more)) {
          ok = false;
          return;
        }
        ended = !more;
      }
      if (!ended) {
        ok = read_field(r, out, f);
      } else if (f.missing == Missing::Default) {
        out.*f.member = *f.default_value;
      } else {
        ok = r.invalid_length(index, with_elements(what, n));
      }
      ++index;
    };
    std::apply([&](const auto&... f) { (one(f), ...); }, fields);
    return ok && (ended || r.end_array());
  }
  if (!r.begin_object(what)) return false;
  if constexpr (KeepsUnknownMembers<C>) out.unknown_members.clear();
  std::uint64_t seen = 0;
  std::string_view key;
  bool more = false;
  while (true) {
    if (!r.next_key(key, more)) return false;
    if (!more) break;
    const std::size_t index = field_index(fields, key);
    if (index == n) {
      if constexpr (KeepsUnknownMembers<C>) {
        std::string name(key);  // the key's view ends with the next string read
        std::string_view text;
        if (!r.read_raw_value(text)) return false;
        out.unknown_members.emplace_back(std::move(name), std::string(text));
      } else if (!r.skip_value()) {
        return false;
      }
      continue;
    }
    const std::uint64_t bit = std::uint64_t{1} << index;
    if (seen & bit) return r.fail(fmt::format("duplicate field `{}`", key), Error::Kind::Content);
    seen |= bit;
    if (!read_field_at(r, out, fields, index, std::index_sequence_for<F...>{})) return false;
  }
  bool ok = true;
  std::size_t index = 0;
  std::apply(
      [&](const auto&... f) {
        ((ok = ok && ((seen >> index++) & 1 ? true : resolve_missing(r, out, f))), ...);
      },
      fields);
  return ok;
}

}  // namespace detail

template <Record T>
struct Codec<T> {
  static const auto& schema() {
    static const auto s = T::json_schema();
    return s;
  }
  static void write(Writer& w, const T& v) { detail::write_fields(w, v, schema().fields); }
  static bool read(Reader& r, T& out) {
    return detail::read_fields(r, out, schema().fields, fmt::format("struct {}", schema().name));
  }
};

// ---- enums ----

namespace detail {

/// Looks up a variant name; reports the unknown-variant error when there is none.
template <std::size_t N>
bool variant_index(Reader& r, const std::array<std::string_view, N>& names, std::string_view name,
                   std::size_t& index) {
  for (std::size_t i = 0; i < N; ++i) {
    if (names[i] == name) {
      index = i;
      return true;
    }
  }
  return r.unknown_variant(name, names.data(), N);
}

// Reads the variant name of an enum given as a string (`object` false) or as the single key of
// an object (`object` true, the object left open).
template <std::size_t N>
bool read_variant_name(Reader& r, const std::array<std::string_view, N>& names, std::size_t& index,
                       bool& object) {
  const char c = r.peek();
  std::string_view name;
  if (c == '"') {
    object = false;
    return r.read_string(name) && variant_index(r, names, name, index);
  }
  if (c != '{') {
    if (r.at_end()) return r.fail("EOF while parsing a value");
    return r.fail_at_next("expected value");
  }
  object = true;
  bool more = false;
  if (!r.begin_object("") || !r.next_key(name, more)) return false;
  if (!more) return r.fail("expected value");
  return variant_index(r, names, name, index);
}

inline std::string_view variant_kind(const UnitVariant&) { return "unit variant"; }
template <class C, class M>
std::string_view variant_kind(const NewtypeVariant<C, M>&) {
  return "newtype variant";
}
template <class C, class... M>
std::string_view variant_kind(const TupleVariant<C, M...>&) {
  return "tuple variant";
}
template <class... F>
std::string_view variant_kind(const StructVariant<F...>&) {
  return "struct variant";
}

template <class Alt>
const auto& variant_schema() {
  static const auto s = Alt::json_variant();
  return s;
}

// The payload of a variant in object form; `full_name` is "Enum::Variant".
template <class Alt>
bool read_payload(Reader& r, Alt& alt, std::string_view full_name) {
  const auto& s = variant_schema<Alt>();
  using S = std::decay_t<decltype(s)>;
  if constexpr (std::is_same_v<S, UnitVariant>) {
    return r.read_unit("unit");
  } else if constexpr (requires { s.member; }) {
    return Codec<std::remove_cvref_t<decltype(alt.*s.member)>>::read(r, alt.*s.member);
  } else if constexpr (requires { s.members; }) {
    const auto what = fmt::format("tuple variant {}", full_name);
    if (!r.begin_array(what)) return false;
    const auto expected = with_elements(what, std::tuple_size_v<decltype(s.members)>);
    return std::apply([&](auto... m) { return read_elements(r, expected, alt.*m...); }, s.members);
  } else {
    return read_fields(r, alt, s.fields, fmt::format("struct variant {}", full_name));
  }
}

template <class Alt>
void write_variant(Writer& w, const Alt& alt) {
  const auto& s = variant_schema<Alt>();
  using S = std::decay_t<decltype(s)>;
  if constexpr (std::is_same_v<S, UnitVariant>) {
    w.string(s.name);
    return;
  } else {
    w.begin_object();
    w.key(s.name);
    if constexpr (requires { s.member; }) {
      Codec<std::remove_cvref_t<decltype(alt.*s.member)>>::write(w, alt.*s.member);
    } else if constexpr (requires { s.members; }) {
      std::apply([&](auto... m) { write_elements(w, alt.*m...); }, s.members);
    } else {
      write_fields(w, alt, s.fields);
    }
    w.end_object();
  }
}

}  // namespace detail

template <UnitEnum E>
struct Codec<E> {
  static constexpr auto names = json_names(E{});
  static void write(Writer& w, E v) {
    const auto index = static_cast<std::size_t>(v);
    if (index >= names.size()) {  // a value cast from a number that names no variant
      w.fail();
      return w.null();
    }
    w.string(names[index]);
  }
  static bool read(Reader& r, E& out) {
    std::size_t index = 0;
    bool object = false;
    if (!detail::read_variant_name(r, names, index, object)) return false;
    if (object && !(r.read_unit("unit") && r.close_single_member_object())) return false;
    out = static_cast<E>(index);
    return true;
  }
};

template <DataEnum T>
struct Codec<T> {
  using V = variant_base_t<T>;
  static constexpr std::size_t N = std::variant_size_v<V>;

  static const std::array<std::string_view, N>& names() {
    static const auto table = make_names(std::make_index_sequence<N>{});
    return table;
  }

  static void write(Writer& w, const T& v) {
    std::visit([&](const auto& alt) { detail::write_variant(w, alt); }, static_cast<const V&>(v));
  }

  static bool read(Reader& r, T& out) {
    std::size_t index = 0;
    bool object = false;
    if (!detail::read_variant_name(r, names(), index, object)) return false;
    return read_at(r, out, index, object, std::make_index_sequence<N>{});
  }

 private:
  template <std::size_t... I>
  static std::array<std::string_view, N> make_names(std::index_sequence<I...>) {
    return {detail::variant_schema<std::variant_alternative_t<I, V>>().name...};
  }

  template <std::size_t I>
  static bool read_one(Reader& r, T& out, bool object) {
    using Alt = std::variant_alternative_t<I, V>;
    const auto& s = detail::variant_schema<Alt>();
    Alt alt{};
    if (!object) {
      if constexpr (!std::is_same_v<std::decay_t<decltype(s)>, UnitVariant>) {
        return r.invalid_type("unit variant", detail::variant_kind(s));
      }
    } else {
      const auto full_name = fmt::format("{}::{}", T::json_name, s.name);
      if (!detail::read_payload(r, alt, full_name) || !r.close_single_member_object()) {
        return false;
      }
    }
    static_cast<V&>(out).template emplace<I>(std::move(alt));
    return true;
  }

  template <std::size_t... I>
  static bool read_at(Reader& r, T& out, std::size_t index, bool object,
                      std::index_sequence<I...>) {
    bool ok = false;
    (void)((index == I ? (ok = read_one<I>(r, out, object), true) : false) || ...);
    return ok;
  }
};

}  // namespace common_kox::json

namespace common_kox::json {

/// The name of the variant an enum value holds ("Xreal", "Remote").
template <DataEnum T>
std::string_view variant_name(const T& value) {
  return Codec<T>::names()[value.index()];
}

template <UnitEnum E>
std::string_view variant_name(E value) {
  return Codec<E>::names[static_cast<std::size_t>(value)];
}

}  // namespace common_kox::json
