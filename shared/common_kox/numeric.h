#pragma once
// Float-to-integer conversions that never invoke undefined behaviour: a plain cast of NaN or of a
// value out of the target's range is undefined in C++, and such values reach us from devices,
// files and peers.

#include <cmath>
#include <concepts>
#include <limits>

namespace common_kox {

/// `value` truncated toward zero into `Int`: NaN gives 0, values beyond the range clamp to its
/// ends.
template <std::integral Int, std::floating_point Float>
constexpr Int saturating_cast(Float value) {
  if (!(value == value)) return 0;
  // The largest Float not above the type's maximum: the maximum itself may round up past it.
  constexpr auto max_float = static_cast<long double>(std::numeric_limits<Int>::max());
  constexpr auto min_float = static_cast<long double>(std::numeric_limits<Int>::min());
  const auto wide = static_cast<long double>(value);
  if (wide >= max_float) return std::numeric_limits<Int>::max();
  if (wide <= min_float) return std::numeric_limits<Int>::min();
  return static_cast<Int>(value);
}

/// `value` rounded down, then saturated as above.
template <std::integral Int, std::floating_point Float>
Int saturating_floor(Float value) {
  return saturating_cast<Int>(std::floor(value));
}

/// `value` clamped to [0, 1]; NaN gives 0.
template <std::floating_point Float>
constexpr Float unit_clamp(Float value) {
  return value > Float(0) ? (value < Float(1) ? value : Float(1)) : Float(0);
}

}  // namespace common_kox
