#pragma once
// Cheap per-type keys for the world's type maps, and readable type names for log lines.

#include <string>
#include <typeinfo>

namespace engine::ecs {

/// Identifies a C++ type inside one program: the address of a variable made once per type.
using TypeKey = const void*;

namespace detail {
template <class T>
inline constexpr char type_tag = 0;
std::string demangle(const char* mangled);
}  // namespace detail

template <class T>
constexpr TypeKey type_key() {
  return &detail::type_tag<T>;
}

/// The type's name as written in the source ("engine::time::Time").
template <class T>
std::string type_name() {
  return detail::demangle(typeid(T).name());
}

}  // namespace engine::ecs
