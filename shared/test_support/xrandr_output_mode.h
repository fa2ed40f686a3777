#pragma once
// Sets the mode of an X server's first output as another program's `xrandr --output … --mode …`
// does, for tests of a screen that is larger than what its outputs show.

// Xlib's types, without its macros.
struct _XDisplay;

namespace test_support {

/// Gives the first output a new mode of `width` x `height`, sets it on the first CRTC and makes
/// the screen as large as that output; true when the server took all of it.
bool set_first_output_mode(_XDisplay* display, int width, int height);

}  // namespace test_support
