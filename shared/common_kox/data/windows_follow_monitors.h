#pragma once
// Where the desktop's windows go when its displays move: each window moves with the display that
// holds most of it, as the desktop does when a user rearranges screens, and no window is left on
// no display.

#include <cstdint>
#include <vector>

#include "platform/desktop_windows.h"
#include "platform/monitors.h"

namespace common_kox::data {

/// A window's new outer rectangle.
struct WindowMove {
  std::uint64_t handle = 0;
  platform::WindowRect rect;
  bool operator==(const WindowMove&) const = default;
};

/// The moves that keep every shown window on a display after the displays went from `before` to
/// `after` (matched by device name). A window goes with the display that held most of it; one
/// whose display is gone goes to the same offset on the primary display (the first when none is
/// primary), kept inside it. Hidden and minimised windows, and those that lay on no display
/// before, stay.
std::vector<WindowMove> windows_following_monitors(
    const std::vector<platform::MonitorInfo>& before,
    const std::vector<platform::MonitorInfo>& after,
    const std::vector<platform::WindowInfo>& windows);

/// Moves the shown windows of the desktop after its displays went from `before` to what they are
/// now; failures are logged, never fatal.
void move_windows_with_monitors(const std::vector<platform::MonitorInfo>& before);

}  // namespace common_kox::data
