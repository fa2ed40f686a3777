#pragma once
// A connection of a facility's own to the X display, with the root window of its screen; the
// facilities that grab input desktop-wide each keep one.

#include <xcb/xcb.h>

#include <string>

#include "platform/error.h"

namespace platform::x11 {

struct XcbRoot {
  xcb_connection_t* connection = nullptr;  // the caller's to disconnect
  xcb_window_t root = 0;
};

/// Connects to $DISPLAY. NotSupported, with `without_display` as the text when DISPLAY is unset,
/// when there is no X display to reach.
Result<XcbRoot> connect_to_root(const std::string& without_display);

}  // namespace platform::x11
