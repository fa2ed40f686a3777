#pragma once
// How a record or an enum variant declares its JSON form, once, next to its fields: the names in
// declaration order, the member each name reads and writes, and what a missing key means.
//
//   struct VitureBleConfig {
//     std::optional<std::string> ble_target_name;
//     static auto json_schema() {
//       return json::record("VitureBleConfig", json::field("ble_target_name",
//       &VitureBleConfig::ble_target_name));
//     }
//   };
//
// Enums without payload are `enum class` types with an ADL function `json_names(E)` returning
// the variant names in declaration order. Enums with payload derive from `std::variant` of one
// struct per variant, each with `static auto json_variant()` (`unit`, `newtype`, `tuple_variant`
// or `struct_variant`), and carry `static constexpr std::string_view json_name`.

#include <concepts>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace common_kox::json {

/// What reading does when a field's key is missing from an object (or its element from an array).
enum class Missing { Required, Optional, Default };

template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};

/// One field of a record: its key, its member, and the rule for a missing key.
template <class C, class M>
struct Field {
  using Owner = C;
  using Member = M;
  std::string_view name;
  M C::*member;
  Missing missing;
  std::optional<M> default_value;
};

/// A required field, or an optional one when the member is a `std::optional`.
template <class C, class M>
Field<C, M> field(std::string_view name, M C::*member) {
  return {name, member, is_optional<M>::value ? Missing::Optional : Missing::Required, {}};
}

/// A field that takes `default_value` when its key is missing.
template <class C, class M, class D>
Field<C, M> field(std::string_view name, M C::*member, D&& default_value) {
  return {name, member, Missing::Default, M(std::forward<D>(default_value))};
}

/// Members of a record's object that its fields do not name, by key, each with its JSON text as
/// read. A record that holds them in a member `unknown_members` writes them back after its
/// fields, so that a file written by a newer build keeps what this build does not know.
using UnknownMembers = std::vector<std::pair<std::string, std::string>>;

template <class C>
concept KeepsUnknownMembers = requires(C c) {
  { c.unknown_members } -> std::same_as<UnknownMembers&>;
};

/// The fields of a record, in declaration order, under the record's name ("struct <name>").
template <class... F>
struct RecordSchema {
  std::string_view name;
  std::tuple<F...> fields;
};

template <class... F>
RecordSchema<F...> record(std::string_view name, F... fields) {
  return {name, std::tuple<F...>(std::move(fields)...)};
}

/// A variant without payload: written as its name in a string.
struct UnitVariant {
  std::string_view name;
};

/// A variant with one payload value: {"Name": value}.
template <class C, class M>
struct NewtypeVariant {
  std::string_view name;
  M C::*member;
};

/// A variant with several payload values: {"Name": [a, b]}.
template <class C, class... M>
struct TupleVariant {
  std::string_view name;
  std::tuple<M C::*...> members;
};

/// A variant with named fields: {"Name": {"a": ..}}.
template <class... F>
struct StructVariant {
  std::string_view name;
  std::tuple<F...> fields;
};

inline UnitVariant unit(std::string_view name) { return {name}; }

template <class C, class M>
NewtypeVariant<C, M> newtype(std::string_view name, M C::*member) {
  return {name, member};
}

template <class C, class... M>
TupleVariant<C, M...> tuple_variant(std::string_view name, M C::*... members) {
  return {name, std::tuple<M C::*...>(members...)};
}

template <class... F>
StructVariant<F...> struct_variant(std::string_view name, F... fields) {
  return {name, std::tuple<F...>(std::move(fields)...)};
}

}  // namespace common_kox::json

namespace common_kox::json {

/// Base of an enum with payload: a `std::variant` of one struct per variant that can also say
/// which variant it holds (`message.is<Ping>()`).
template <class... Alternatives>
struct VariantEnum : std::variant<Alternatives...> {
  using std::variant<Alternatives...>::variant;

  template <class Kind>
  bool is() const {
    return std::holds_alternative<Kind>(*this);
  }
};

}  // namespace common_kox::json

/// Declares the struct of a variant without payload.
#define ORVELXR_JSON_UNIT_VARIANT(Name)                                  \
  struct Name {                                                          \
    static auto json_variant() { return common_kox::json::unit(#Name); } \
    bool operator==(const Name&) const = default;                        \
  };

/// Declares the struct of a variant with one payload value held in `member`.
#define ORVELXR_JSON_NEWTYPE_VARIANT(Name, Type, member)                                   \
  struct Name {                                                                            \
    Type member{};                                                                         \
    static auto json_variant() { return common_kox::json::newtype(#Name, &Name::member); } \
    bool operator==(const Name&) const = default;                                          \
  };
