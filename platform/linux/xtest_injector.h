#pragma once
// Input injection on X11: desktop events through the XTest extension. A window post goes through
// XTest too where the window can be reached on the screen (a click raises it, a key gives it the
// focus for that key and gives the focus back), since many programs ignore sent events; where it
// cannot (not shown, off the screen, the pointer or keyboard held by a grab) it is sent to the
// window as a synthetic event.

#include <memory>

#include <tl/expected.hpp>

#include "platform/input_injection.h"

namespace platform::x11 {

/// Fails when $DISPLAY cannot be opened or has no XTest extension.
Result<std::shared_ptr<InputInjector>> make_input_injector();

}  // namespace platform::x11
