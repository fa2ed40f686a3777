#pragma once
// The window facility over X11 and the window manager's EWMH hints; without a window manager
// the root window's mapped children are the top-level windows and moves go to them directly.

#include <memory>

#include "platform/desktop_windows.h"

namespace platform::x11 {

std::shared_ptr<DesktopWindows> make_desktop_windows();

/// See platform::forget_stale_window_manager.
bool forget_stale_window_manager();

}  // namespace platform::x11
