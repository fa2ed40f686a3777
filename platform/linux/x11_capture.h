#pragma once
// Screen capture on X11: a monitor is its rectangle of the root window (XShm), a window its
// off-screen contents (XComposite, then XShm or XGetImage); the pointer is drawn in with XFixes.

#include <memory>

#include "platform/screen_capture.h"

namespace platform::x11 {

/// Capture on $DISPLAY. Every session opens its own connection, so sessions run on their own
/// threads and making the facility never fails.
std::shared_ptr<ScreenCapture> make_screen_capture();

}  // namespace platform::x11
