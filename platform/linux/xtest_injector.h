#pragma once
// Input injection on X11: desktop events through the XTest extension, window posts as
// synthetic events sent to the window.

#include <memory>

#include <tl/expected.hpp>

#include "platform/input_injection.h"

namespace platform::x11 {

/// Fails when $DISPLAY cannot be opened or has no XTest extension.
Result<std::shared_ptr<InputInjector>> make_input_injector();

}  // namespace platform::x11
