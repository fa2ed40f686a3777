#pragma once
// Capture targets on X11: capture works wherever the display opens; the picker grabs the pointer
// and takes the window the user clicks (the desktop for the whole screen), Escape or the right
// button cancelling.

#include <memory>

#include "platform/capture_targets.h"

namespace platform::x11 {

std::shared_ptr<CaptureTargets> make_capture_targets();

}  // namespace platform::x11
