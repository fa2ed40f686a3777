#pragma once
// Puts the desktop pointer into the renderer's own window, so that the AR space has the pointer
// (and with it the keys and buttons its bindings wait for) even before the user moved it there.

#include <cstdint>

#include "app/core/error.h"

namespace app::services {

/// Moves the pointer to the centre of the largest shown window of process `pid`; fails when the
/// process shows none or the pointer cannot be moved.
core::Result<void> move_pointer_into_window_of(std::int64_t pid);

}  // namespace app::services
