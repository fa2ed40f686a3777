#pragma once
// The XRandR backend's pure rules: EDID names, refresh rates, rotations, the scale from Xft.dpi,
// and the screen layout that a set of display moves needs.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "platform/monitors.h"

namespace platform::xrandr {

/// The monitor name of an EDID block (display descriptor 0xFC), or empty when it has none.
std::string edid_monitor_name(std::span<const std::uint8_t> edid);

/// The output property (UTF-8 text) that holds the whole name of a virtual monitor of ours: the
/// EDID's name descriptor holds only 13 bytes of it.
inline constexpr char kMonitorNameProperty[] = "ORVELXR_MONITOR_NAME";

/// Vertical refresh in hertz of a mode's timings; 0 when the timings do not tell (zero totals).
float mode_refresh_rate(std::uint64_t dot_clock, std::uint32_t h_total, std::uint32_t v_total,
                        bool interlace, bool double_scan);

/// Degrees of a RandR rotation mask (reflection bits ignored); 0 for anything else.
float rotation_degrees(std::uint16_t rotation);

/// Display scale from the Xft.dpi resource text: dpi / 96, or 1.0 when absent or not a positive
/// number.
double scale_from_dpi(std::optional<std::string_view> dpi_text);

/// An active CRTC on the screen.
struct CrtcPlacement {
  std::uint64_t crtc = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const CrtcPlacement&) const = default;
};

struct ScreenLimits {
  std::uint32_t min_width = 1;
  std::uint32_t min_height = 1;
  std::uint32_t max_width = 32767;
  std::uint32_t max_height = 32767;
};

struct LayoutPlan {
  std::vector<CrtcPlacement> crtcs;  // same order as given
  std::uint32_t screen_width = 0;
  std::uint32_t screen_height = 0;
  bool operator==(const LayoutPlan&) const = default;
};

/// The X screen starts at (0, 0) and cannot hold negative positions, so an arrangement that
/// reaches left of or above the origin is shifted as a whole until it starts there (the displays
/// keep their places relative to each other). The screen then grows or shrinks to the bounding
/// box. Fails when the screen would exceed the server's limits or a position its 16-bit range.
/// With no CRTC the screen keeps `current_width` x `current_height`.
Result<LayoutPlan> plan_layout(std::vector<CrtcPlacement> crtcs, const ScreenLimits& limits,
                               std::uint32_t current_width, std::uint32_t current_height);

}  // namespace platform::xrandr
