#pragma once
// The debug text of a record or enum, as log and progress lines show it:
// `Name { field: value, .. }`, `Some(..)` / `None`, texts in quotes, lists in brackets,
// variants as `Name`, `Name(..)` or `Name { .. }`. Driven by the same declarations as the JSON.

#include <array>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "shared/common_kox/json/codec.h"

namespace common_kox::json {

template <class T>
void append_debug(std::string& out, const T& value);

namespace debug_detail {

void append_debug_string(std::string& out, std::string_view s);
void append_debug_float(std::string& out, double v, bool is_f32);

template <class... T>
void append_list(std::string& out, char open, char close, const T&... values) {
  out.push_back(open);
  bool first = true;
  ((out += first ? "" : ", ", first = false, append_debug(out, values)), ...);
  out.push_back(close);
}

template <class Range>
void append_range(std::string& out, const Range& range) {
  out.push_back('[');
  bool first = true;
  for (const auto& e : range) {
    if (!first) out += ", ";
    first = false;
    append_debug(out, e);
  }
  out.push_back(']');
}

template <class C, class... F>
void append_fields(std::string& out, std::string_view name, const C& value,
                   const std::tuple<F...>& fields) {
  out += name;
  if constexpr (sizeof...(F) == 0) {
    return;
  } else {
    out += " { ";
    bool first = true;
    std::apply(
        [&](const auto&... f) {
          ((out += first ? "" : ", ", first = false, out += f.name, out += ": ",
            append_debug(out, value.*f.member)),
           ...);
        },
        fields);
    out += " }";
  }
}

template <class Alt>
void append_variant(std::string& out, const Alt& alt) {
  const auto& s = detail::variant_schema<Alt>();
  using S = std::decay_t<decltype(s)>;
  if constexpr (std::is_same_v<S, UnitVariant>) {
    out += s.name;
  } else if constexpr (requires { s.member; }) {
    out += s.name;
    append_list(out, '(', ')', alt.*s.member);
  } else if constexpr (requires { s.members; }) {
    out += s.name;
    std::apply([&](auto... m) { append_list(out, '(', ')', alt.*m...); }, s.members);
  } else {
    append_fields(out, s.name, alt, s.fields);
  }
}

}  // namespace debug_detail

template <class T>
void append_debug(std::string& out, const T& value) {
  using namespace debug_detail;
  if constexpr (std::is_same_v<T, bool>) {
    out += value ? "true" : "false";
  } else if constexpr (std::is_same_v<T, std::string>) {
    append_debug_string(out, value);
  } else if constexpr (std::is_floating_point_v<T>) {
    append_debug_float(out, value, std::is_same_v<T, float>);
  } else if constexpr (std::is_integral_v<T>) {
    out += fmt::format("{}", value);
  } else if constexpr (UnitEnum<T>) {
    out += variant_name(value);
  } else if constexpr (DataEnum<T>) {
    std::visit([&](const auto& alt) { append_variant(out, alt); },
               static_cast<const variant_base_t<T>&>(value));
  } else if constexpr (Record<T>) {
    const auto& schema = Codec<T>::schema();
    append_fields(out, schema.name, value, schema.fields);
  } else if constexpr (is_optional<T>::value) {
    if (value) {
      out += "Some(";
      append_debug(out, *value);
      out += ")";
    } else {
      out += "None";
    }
  } else if constexpr (requires {
                         value.first;
                         value.second;
                       }) {
    append_list(out, '(', ')', value.first, value.second);
  } else if constexpr (std::is_same_v<T, glm::vec3>) {
    out += "Vec3";
    append_list(out, '(', ')', value.x, value.y, value.z);
  } else if constexpr (std::is_same_v<T, glm::quat>) {
    out += "Quat";
    append_list(out, '(', ')', value.x, value.y, value.z, value.w);
  } else if constexpr (requires {
                         typename T::key_type;
                         typename T::mapped_type;
                       }) {
    out.push_back('{');
    bool first = true;
    for (const auto& [k, v] : value) {
      if (!first) out += ", ";
      first = false;
      append_debug(out, k);
      out += ": ";
      append_debug(out, v);
    }
    out.push_back('}');
  } else if constexpr (requires { std::tuple_size<T>::value; }) {
    std::apply([&](const auto&... e) { append_list(out, '[', ']', e...); }, value);
  } else {
    append_range(out, value);
  }
}

/// The debug text of `value`.
template <class T>
std::string debug_text(const T& value) {
  std::string out;
  append_debug(out, value);
  return out;
}

}  // namespace common_kox::json
