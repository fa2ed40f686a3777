#pragma once
// Capture frame rate of a virtual screen.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace common_kox::data {

enum class Fps { F30, F60, F75, F90, F120 };

constexpr std::array<std::string_view, 5> json_names(Fps) {
  return {"F30", "F60", "F75", "F90", "F120"};
}

constexpr Fps default_fps() { return Fps::F60; }

/// "30" ... "120".
std::string_view to_string_value(Fps value);
/// Frames per second.
std::uint32_t to_int(Fps value);
/// The variant whose text form is exactly `text` ("60", not "F60").
std::optional<Fps> fps_from_string(std::string_view text);

}  // namespace common_kox::data
