#pragma once
// Capture resolution of a virtual screen.

#include <array>
#include <optional>
#include <string_view>

namespace common_kox::data {

/// Named capture resolutions; `Captured` keeps the size at which the source is captured.
enum class Resolution { R480p, R720p, R1080p, R1440p, R2160p, R4320p, Captured };

constexpr std::array<std::string_view, 7> json_names(Resolution) {
  return {"R480p", "R720p", "R1080p", "R1440p", "R2160p", "R4320p", "Captured"};
}

constexpr Resolution default_resolution() { return Resolution::R1080p; }

/// "480p" ... "4320p", "Captured".
std::string_view to_string_value(Resolution value);
/// The variant whose text form is exactly `text`.
std::optional<Resolution> resolution_from_string(std::string_view text);

}  // namespace common_kox::data
