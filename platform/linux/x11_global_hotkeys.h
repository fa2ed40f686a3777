#pragma once
// Global hot keys over X11: passive key grabs on the root window of a connection of their own,
// each taken with and without Caps Lock and Num Lock so that the lock state does not matter.

#include <memory>

#include "platform/global_hotkeys.h"

namespace platform::x11 {

std::shared_ptr<GlobalHotkeys> make_global_hotkeys();

}  // namespace platform::x11
