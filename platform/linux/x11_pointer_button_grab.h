#pragma once
// The pointer buttons over X11: passive button grabs on the root window of a connection of their
// own, so that each press becomes a grab of this connection and reaches no other client.

#include <chrono>
#include <memory>

#include "platform/pointer_button_grab.h"

namespace platform::x11 {

/// `watchdog`: how long the grab is held without keep_alive.
std::shared_ptr<PointerButtonGrab> make_pointer_button_grab(std::chrono::milliseconds watchdog);

}  // namespace platform::x11
