#pragma once
// The bridge encoding of every value that crosses between the UI and native_core: `Wire<T>`
// encodes and decodes one value. Records are walked through the field declaration they already
// have for their JSON form (`json_schema()`), so no record's layout is written twice; records
// without a JSON form name their members once in `WireLayout<T>`. Enums are numbered by the
// bridge's own index tables (`WireEnum<E>`, tables.h), matched to the variants by name.

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/format.h>
#include <tl/expected.hpp>

#include "native_core/wire/reader.h"
#include "native_core/wire/writer.h"
#include "shared/common_kox/json/codec.h"

namespace native_core::wire {

/// `static void encode(WireWriter&, const T&)` and `static bool decode(WireReader&, T&)`.
template <class T>
struct Wire;

/// The bridge's numbering of an enum: `name` (for failure texts) and `variants`, the variant
/// names by wire index.
template <class E>
struct WireEnum;

/// The members of a record without a JSON form, in wire order: `static constexpr auto members`,
/// taken from the record's own `wire_layout()` or given by a specialization for a record that
/// lives elsewhere.
template <class T>
struct WireLayout {};

template <class T>
requires requires { T::wire_layout(); }
struct WireLayout<T> {
  static constexpr auto members = T::wire_layout();
};

template <class T>
concept HasWireLayout = requires {
  WireLayout<T>::members;
};

template <class T>
concept UnitWireEnum = std::is_enum_v<T> && requires {
  WireEnum<T>::variants;
};

template <class T>
concept DataWireEnum = common_kox::json::DataEnum<T> && requires {
  WireEnum<T>::variants;
};

template <class T>
void encode(WireWriter& w, const T& value) {
  Wire<T>::encode(w, value);
}

template <class T>
bool decode(WireReader& r, T& out) {
  return Wire<T>::decode(r, out);
}

// ---- the fewest bytes a value can take: bounds a declared count before anything is reserved ----

template <class T>
struct MinSize;

template <class T>
inline constexpr std::size_t min_size_v = MinSize<T>::value;

template <class T>
requires std::is_arithmetic_v<T>
struct MinSize<T> : std::integral_constant<std::size_t, sizeof(T)> {
};
template <>
struct MinSize<std::string> : std::integral_constant<std::size_t, 4> {};
template <class T>
struct MinSize<std::vector<T>> : std::integral_constant<std::size_t, 4> {};
template <class K, class V>
struct MinSize<std::map<K, V>> : std::integral_constant<std::size_t, 4> {};
template <class T, std::size_t N>
struct MinSize<std::array<T, N>> : std::integral_constant<std::size_t, 4 + N * min_size_v<T>> {};
template <class T>
struct MinSize<std::optional<T>> : std::integral_constant<std::size_t, 1> {};
template <class A, class B>
struct MinSize<std::pair<A, B>>
    : std::integral_constant<std::size_t, min_size_v<A> + min_size_v<B>> {};
template <class... T>
struct MinSize<std::tuple<T...>> : std::integral_constant<std::size_t, (min_size_v<T> + ... + 0)> {
};
template <class T>
requires(UnitWireEnum<T> || DataWireEnum<T>) struct MinSize<T>
    : std::integral_constant<std::size_t, 4> {
};

namespace detail {

template <class P>
struct member_type;
template <class C, class M>
struct member_type<M C::*> {
  using type = M;
};

template <class Fields>
struct field_sizes;
template <class... F>
struct field_sizes<std::tuple<F...>>
    : std::integral_constant<std::size_t, (min_size_v<typename F::Member> + ... + 0)> {};

template <class Members>
struct member_sizes;
template <class... P>
struct member_sizes<std::tuple<P...>>
    : std::integral_constant<std::size_t, (min_size_v<typename member_type<P>::type> + ... + 0)> {};

}  // namespace detail

template <common_kox::json::Record T>
struct MinSize<T> : detail::field_sizes<std::remove_cvref_t<decltype(T::json_schema().fields)>> {};
template <HasWireLayout T>
struct MinSize<T> : detail::member_sizes<std::remove_cvref_t<decltype(WireLayout<T>::members)>> {};

// ---- scalars and texts ----

template <>
struct Wire<bool> {
  static void encode(WireWriter& w, bool v) { w.write_bool(v); }
  static bool decode(WireReader& r, bool& out) { return r.read_bool(out); }
};

template <class T>
requires(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>) struct Wire<T> {
  static void encode(WireWriter& w, T v) { w.write_fixed(v); }
  static bool decode(WireReader& r, T& out) { return r.read_fixed(out); }
};

template <>
struct Wire<std::string> {
  static void encode(WireWriter& w, const std::string& v) { w.write_string(v); }
  static bool decode(WireReader& r, std::string& out) { return r.read_string(out); }
};

// ---- composites ----

/// A list: i32 count, then the elements. A byte list is the same with one byte per element.
template <class T>
struct Wire<std::vector<T>> {
  static void encode(WireWriter& w, const std::vector<T>& v) {
    w.write_count(v.size());
    if constexpr (std::is_same_v<T, std::uint8_t>) {
      w.append(v.data(), v.size());
    } else {
      for (const auto& e : v) Wire<T>::encode(w, e);
    }
  }
  static bool decode(WireReader& r, std::vector<T>& out) {
    std::size_t n = 0;
    if (!r.read_bounded_count(min_size_v<T>, n)) return false;
    out.clear();
    if constexpr (std::is_same_v<T, std::uint8_t>) {
      const std::uint8_t* p = nullptr;
      if (!r.read_span(n, p)) return false;
      out.assign(p, p + n);
      return true;
    } else {
      out.reserve(n);
      for (std::size_t i = 0; i < n; ++i) {
        T value{};
        if (!Wire<T>::decode(r, value)) return false;
        out.push_back(std::move(value));
      }
      return true;
    }
  }
};

/// A fixed array: written as a list of N; read back only with exactly N elements.
template <class T, std::size_t N>
struct Wire<std::array<T, N>> {
  static void encode(WireWriter& w, const std::array<T, N>& v) {
    w.write_count(N);
    for (const auto& e : v) Wire<T>::encode(w, e);
  }
  static bool decode(WireReader& r, std::array<T, N>& out) {
    std::size_t n = 0;
    if (!r.read_bounded_count(min_size_v<T>, n)) return false;
    if (n != N) return r.fail(fmt::format("Expected a Vec of length {} but it was {}", N, n));
    for (auto& e : out) {
      if (!Wire<T>::decode(r, e)) return false;
    }
    return true;
  }
};

/// A flag byte (any non-zero byte reads as present), then the value when present.
template <class T>
struct Wire<std::optional<T>> {
  static void encode(WireWriter& w, const std::optional<T>& v) {
    w.write_bool(v.has_value());
    if (v) Wire<T>::encode(w, *v);
  }
  static bool decode(WireReader& r, std::optional<T>& out) {
    bool present = false;
    if (!r.read_bool(present)) return false;
    if (!present) {
      out.reset();
      return true;
    }
    T value{};
    if (!Wire<T>::decode(r, value)) return false;
    out = std::move(value);
    return true;
  }
};

template <class A, class B>
struct Wire<std::pair<A, B>> {
  static void encode(WireWriter& w, const std::pair<A, B>& v) {
    Wire<A>::encode(w, v.first);
    Wire<B>::encode(w, v.second);
  }
  static bool decode(WireReader& r, std::pair<A, B>& out) {
    return Wire<A>::decode(r, out.first) && Wire<B>::decode(r, out.second);
  }
};

template <class... T>
struct Wire<std::tuple<T...>> {
  static void encode(WireWriter& w, const std::tuple<T...>& v) {
    std::apply([&](const auto&... e) { (Wire<T>::encode(w, e), ...); }, v);
  }
  static bool decode(WireReader& r, std::tuple<T...>& out) {
    return std::apply([&](auto&... e) { return (Wire<T>::decode(r, e) && ...); }, out);
  }
};

/// A map: a list of (key, value) entries in the map's order; a repeated key keeps the later one.
template <class K, class V>
struct Wire<std::map<K, V>> {
  static void encode(WireWriter& w, const std::map<K, V>& v) {
    w.write_count(v.size());
    for (const auto& [k, e] : v) {
      Wire<K>::encode(w, k);
      Wire<V>::encode(w, e);
    }
  }
  static bool decode(WireReader& r, std::map<K, V>& out) {
    std::size_t n = 0;
    if (!r.read_bounded_count(min_size_v<K> + min_size_v<V>, n)) return false;
    out.clear();
    for (std::size_t i = 0; i < n; ++i) {
      K key{};
      V value{};
      if (!Wire<K>::decode(r, key) || !Wire<V>::decode(r, value)) return false;
      out.insert_or_assign(std::move(key), std::move(value));
    }
    return true;
  }
};

// ---- records ----

template <common_kox::json::Record T>
struct Wire<T> {
  static const auto& fields() {
    static const auto schema = T::json_schema();
    return schema.fields;
  }
  static void encode(WireWriter& w, const T& v) {
    std::apply(
        [&](const auto&... f) {
          (Wire<typename std::decay_t<decltype(f)>::Member>::encode(w, v.*f.member), ...);
        },
        fields());
  }
  static bool decode(WireReader& r, T& out) {
    return std::apply(
        [&](const auto&... f) {
          return (Wire<typename std::decay_t<decltype(f)>::Member>::decode(r, out.*f.member) &&
                  ...);
        },
        fields());
  }
};

template <HasWireLayout T>
struct Wire<T> {
  static void encode(WireWriter& w, const T& v) {
    std::apply([&](auto... m) { (wire::encode(w, v.*m), ...); }, WireLayout<T>::members);
  }
  static bool decode(WireReader& r, T& out) {
    return std::apply([&](auto... m) { return (wire::decode(r, out.*m) && ...); },
                      WireLayout<T>::members);
  }
};

// ---- enums ----

namespace detail {

inline constexpr std::size_t kNoVariant = std::numeric_limits<std::size_t>::max();

// For each wire index, the position of the same-named variant among `names`.
template <std::size_t N, std::size_t M>
constexpr std::array<std::size_t, N> match_by_name(const std::array<std::string_view, N>& wire,
                                                   const std::array<std::string_view, M>& names) {
  std::array<std::size_t, N> to_internal{};
  for (std::size_t i = 0; i < N; ++i) {
    to_internal[i] = kNoVariant;
    for (std::size_t j = 0; j < M; ++j) {
      if (names[j] == wire[i]) to_internal[i] = j;
    }
  }
  return to_internal;
}

template <std::size_t N>
constexpr bool is_permutation(const std::array<std::size_t, N>& map) {
  for (std::size_t i = 0; i < N; ++i) {
    if (map[i] >= N) return false;
    for (std::size_t j = 0; j < i; ++j) {
      if (map[j] == map[i]) return false;
    }
  }
  return true;
}

template <std::size_t N>
constexpr std::array<std::size_t, N> inverse(const std::array<std::size_t, N>& map) {
  std::array<std::size_t, N> back{};
  for (std::size_t i = 0; i < N; ++i) back[map[i]] = i;
  return back;
}

bool invalid_unit_variant(WireReader& r, std::string_view enum_name, std::int32_t index);
bool unknown_data_variant(WireReader& r);

template <class Alt>
const auto& variant_schema() {
  static const auto schema = Alt::json_variant();
  return schema;
}

// The payload of one variant: nothing, the newtype value, the tuple's values or the struct's
// fields, each in declaration order.
template <class Alt>
void encode_payload(WireWriter& w, const Alt& alt) {
  const auto& s = variant_schema<Alt>();
  using S = std::decay_t<decltype(s)>;
  if constexpr (std::is_same_v<S, common_kox::json::UnitVariant>) {
    return;
  } else if constexpr (requires { s.member; }) {
    wire::encode(w, alt.*s.member);
  } else if constexpr (requires { s.members; }) {
    std::apply([&](auto... m) { (wire::encode(w, alt.*m), ...); }, s.members);
  } else {
    std::apply([&](const auto&... f) { (wire::encode(w, alt.*f.member), ...); }, s.fields);
  }
}

template <class Alt>
bool decode_payload(WireReader& r, Alt& alt) {
  const auto& s = variant_schema<Alt>();
  using S = std::decay_t<decltype(s)>;
  if constexpr (std::is_same_v<S, common_kox::json::UnitVariant>) {
    return true;
  } else if constexpr (requires { s.member; }) {
    return wire::decode(r, alt.*s.member);
  } else if constexpr (requires { s.members; }) {
    return std::apply([&](auto... m) { return (wire::decode(r, alt.*m) && ...); }, s.members);
  } else {
    return std::apply([&](const auto&... f) { return (wire::decode(r, alt.*f.member) && ...); },
                      s.fields);
  }
}

}  // namespace detail

/// An enum without data: its i32 wire index.
template <UnitWireEnum E>
struct Wire<E> {
  static constexpr auto& wire_names = WireEnum<E>::variants;
  static constexpr std::size_t N = std::tuple_size_v<std::remove_cvref_t<decltype(wire_names)>>;
  static constexpr auto to_internal = detail::match_by_name(wire_names, json_names(E{}));
  static_assert(json_names(E{}).size() == N && detail::is_permutation(to_internal),
                "the wire table must name every variant of the enum exactly once");
  static constexpr auto to_wire = detail::inverse(to_internal);

  static void encode(WireWriter& w, E v) {
    const auto internal = static_cast<std::size_t>(v);
    // A value cast from a number that names no variant has no index to send.
    if (internal >= N)
      throw std::invalid_argument(fmt::format("{} value out of range", WireEnum<E>::name));
    w.write_fixed(static_cast<std::int32_t>(to_wire[internal]));
  }
  static bool decode(WireReader& r, E& out) {
    std::int32_t index = 0;
    if (!r.read_fixed(index)) return false;
    const auto wire_index = static_cast<std::uint32_t>(index);
    if (wire_index >= N) return detail::invalid_unit_variant(r, WireEnum<E>::name, index);
    out = static_cast<E>(to_internal[wire_index]);
    return true;
  }
};

/// An enum with data: its i32 wire index, then the fields of that variant.
template <DataWireEnum T>
struct Wire<T> {
  using V = common_kox::json::variant_base_t<T>;
  static constexpr std::size_t N = std::variant_size_v<V>;

  struct Tables {
    std::array<std::size_t, N> to_internal;
    std::array<std::size_t, N> to_wire;
  };

  // Built by name at first use: the JSON names are not constant expressions.
  static const Tables& tables() {
    static const Tables t = [] {
      const auto& wire_names = WireEnum<T>::variants;
      static_assert(std::tuple_size_v<std::remove_cvref_t<decltype(wire_names)>> == N,
                    "the wire table must list every variant");
      const auto internal = internal_names(std::make_index_sequence<N>{});
      Tables made{detail::match_by_name(wire_names, internal), {}};
      if (!detail::is_permutation(made.to_internal)) {
        throw std::logic_error(
            fmt::format("the wire table of {} does not match its variants", WireEnum<T>::name));
      }
      made.to_wire = detail::inverse(made.to_internal);
      return made;
    }();
    return t;
  }

  static void encode(WireWriter& w, const T& v) {
    const V& base = v;
    w.write_fixed(static_cast<std::int32_t>(tables().to_wire[base.index()]));
    std::visit([&](const auto& alt) { detail::encode_payload(w, alt); }, base);
  }

  static bool decode(WireReader& r, T& out) {
    std::int32_t index = 0;
    if (!r.read_fixed(index)) return false;
    const auto wire_index = static_cast<std::uint32_t>(index);
    if (wire_index >= N) return detail::unknown_data_variant(r);
    return decode_at(r, out, tables().to_internal[wire_index], std::make_index_sequence<N>{});
  }

 private:
  template <std::size_t... I>
  static std::array<std::string_view, N> internal_names(std::index_sequence<I...>) {
    return {detail::variant_schema<std::variant_alternative_t<I, V>>().name...};
  }

  template <std::size_t I>
  static bool decode_one(WireReader& r, T& out) {
    std::variant_alternative_t<I, V> alt{};
    if (!detail::decode_payload(r, alt)) return false;
    out = T(std::move(alt));
    return true;
  }

  template <std::size_t... I>
  static bool decode_at(WireReader& r, T& out, std::size_t internal, std::index_sequence<I...>) {
    bool ok = false;
    (void)((internal == I ? (ok = decode_one<I>(r, out), true) : false) || ...);
    return ok;
  }
};

}  // namespace native_core::wire

namespace native_core::wire {

/// The bytes of one value.
template <class T>
std::string to_bytes(const T& value) {
  WireWriter w;
  wire::encode(w, value);
  return std::string(reinterpret_cast<const char*>(w.data()), w.size());
}

/// One value that fills `bytes` exactly, or the failure text.
template <class T>
tl::expected<T, std::string> from_bytes(std::string_view bytes) {
  WireReader r(bytes);
  T value{};
  if (!wire::decode(r, value) || !r.finish()) return tl::unexpected(r.failure());
  return value;
}

}  // namespace native_core::wire
