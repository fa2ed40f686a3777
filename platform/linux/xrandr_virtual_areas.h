#pragma once
// Virtual monitors where the X server has no spare RandR output (modesetting and most video
// drivers): the screen grows by the monitor's size right of everything shown, and an RandR 1.5
// monitor without an output covers the new area, so that window managers and toolkits treat it
// as a monitor. The server keeps the pointer over real outputs, so the area is reached by keys
// and sent events only.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

// Xlib's types, without its macros.
struct _XDisplay;

namespace platform::xrandr {

struct VirtualArea {
  int x = 0, y = 0;
  int width = 0, height = 0;
  bool operator==(const VirtualArea&) const = default;
};

/// The screen's size as the server has it now (Xlib's own copy lags behind changes).
std::pair<int, int> screen_size(_XDisplay* display);

/// The name of the RandR monitor that shows our monitor `id`.
std::string virtual_area_name(std::uint32_t id);

/// Our monitor id in the RandR monitor name `name`; none when it is not one of ours.
std::optional<std::uint32_t> virtual_area_id(std::string_view name);

/// Whether the server sets monitors without outputs (RandR 1.5).
bool virtual_areas_supported(_XDisplay* display);

/// Grows the screen to hold `area` when it does not yet, and sets the monitor `id` over it,
/// replacing one of that name that is left over; the primary output is set when there is none,
/// so that the virtual monitor is never the first one listed. Empty on success, else what failed.
std::string set_virtual_area(_XDisplay* display, std::uint32_t id, const VirtualArea& area);

/// Deletes the monitor `id` and moves the windows that lie mostly over `area` to the same place
/// on the top-left display, as the server moves nothing when a monitor goes.
void remove_virtual_area(_XDisplay* display, std::uint32_t id, const VirtualArea& area);

/// Whether the monitor `id` is listed over `area`.
bool virtual_area_listed(_XDisplay* display, std::uint32_t id, const VirtualArea& area);

/// Where the monitor `id` is listed now (a mode change may have resized it), or none.
std::optional<VirtualArea> listed_virtual_area(_XDisplay* display, std::uint32_t id);

/// Every monitor of our naming the server lists, by id, wherever it came from (a driver that
/// was killed leaves its monitors behind).
std::map<std::uint32_t, VirtualArea> listed_virtual_areas(_XDisplay* display);

}  // namespace platform::xrandr
