#pragma once
// An opaque handle as a result carries it to the UI.

#include <cstdint>
#include <tuple>

namespace native_core::wire {

/// The handle number, then the object's approximate size in bytes (the UI's memory accounting
/// uses it).
struct WireHandle {
  std::uint64_t id = 0;
  std::int32_t size_hint = 0;
  static constexpr auto wire_layout() {
    return std::tuple(&WireHandle::id, &WireHandle::size_hint);
  }
  bool operator==(const WireHandle&) const = default;
};

}  // namespace native_core::wire
