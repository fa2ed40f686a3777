#pragma once
// The EDID our virtual display driver gives its monitors: a 128-byte base block with our
// manufacturer and product code, the driver's monitor id as the serial number (bytes 12 to 15,
// little-endian) and the monitor's name. A display counts as one of ours only with both the
// serial and that signature, so a physical monitor whose serial happens to equal an id is never
// taken for a virtual one.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace native_core::virtual_display {

inline constexpr std::size_t kEdidBlockBytes = 128;

/// The base block for monitor `serial` named `name` (at most 13 bytes of it are kept).
std::vector<std::uint8_t> make_virtual_monitor_edid(std::uint32_t serial, std::string_view name);

/// The serial number of an EDID: none below 16 bytes.
std::optional<std::uint32_t> edid_serial(std::span<const std::uint8_t> edid);

/// The serial number when the EDID is one of our driver's, else none.
std::optional<std::uint32_t> virtual_monitor_serial(std::span<const std::uint8_t> edid);

}  // namespace native_core::virtual_display
