#pragma once
// Starting or activating an app hands the keyboard focus to its real window, which is hidden
// from the user wearing the glasses; keys meant for the AR space would go there. The AR space's
// window keeps or takes back the focus until the user locks the cursor onto a panel or moves the
// pointer out of the AR space.

#include "engine/ecs/world.h"

namespace xr_stage::windows_apps {

/// A resource: whether the AR space's window holds on to the keyboard focus.
struct ArSpaceFocusKept {
  bool active = false;
};

/// Starts holding on to the focus (after a launch or an activation).
void keep_ar_space_focus(engine::ecs::World& world);

/// Each frame: asks for the focus back when the AR space's window lost it, and stops holding on
/// once a cursor lock is taken or the pointer has left the window.
void hold_ar_space_focus(engine::ecs::World& world);

}  // namespace xr_stage::windows_apps
