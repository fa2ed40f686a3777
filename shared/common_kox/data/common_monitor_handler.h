#pragma once
// The system's displays as virtual-screen records, and the moving of displays on the desktop.

#include <cstdint>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "shared/common_kox/data/rendering_window.h"

namespace common_kox::data {

/// The windowing layer's description of a monitor, as far as the lookup uses it.
struct MonitorLookupKey {
  std::optional<std::string> name;
  std::uint32_t physical_width = 0;
  std::uint32_t physical_height = 0;
  std::pair<std::int32_t, std::int32_t> physical_position{0, 0};
  std::optional<std::uint32_t> refresh_rate_millihertz;
  double scale_factor = 1.0;
};

/// New top-left corners (desktop pixels) by display; only the finder's name picks the display.
using DisplayPositions = std::map<DisplayFinder, std::pair<std::int32_t, std::int32_t>>;

/// Lists and finds the displays attached to the desktop as `Display` records. Nothing is cached:
/// every call asks the system (the process's monitor facility) anew. Failures give an empty list
/// or none.
class CommonMonitorHandler {
 public:
  /// One record per display, in the system's order.
  static std::vector<RenderingWindow> get_rendering_windows();
  static std::optional<RenderingWindow> get_rendering_window_from_index(std::uint32_t index);
  /// The display that contains the desktop point; no fall-back to the nearest one.
  static std::optional<RenderingWindow> get_rendering_window_from_position(std::int32_t x,
                                                                           std::int32_t y);
  /// The display at the monitor's position divided by its scale factor.
  static std::optional<RenderingWindow> get_rendering_window_from_handle(
      const MonitorLookupKey& monitor);
};

/// The desktop point of a windowing-layer monitor: its physical position divided by its scale
/// factor (one when not above zero), rounded half away from zero and clamped to 32 bits (a value
/// that is not a number gives 0).
std::pair<std::int32_t, std::int32_t> logical_position(const MonitorLookupKey& monitor);

/// The id a display's record carries: the low 32 bits of its handle.
constexpr std::uint32_t display_id(std::uint64_t handle) {
  return static_cast<std::uint32_t>(handle & 0xFFFF'FFFFu);
}

/// Stages the position of every attached display named in `positions` and, when all were
/// staged, applies them in one step. True when every one was staged and the apply succeeded; on
/// a failure nothing stays staged. Progress lines go to `out`.
bool apply_display_positions(const DisplayPositions& positions, std::ostream& out = std::cout);

}  // namespace common_kox::data
