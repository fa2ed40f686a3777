#pragma once
// The global hotkey actions: fired on the UI side and sent to the renderer, and the payload of
// the renderer's own hotkey settings.

#include <array>
#include <string_view>

namespace common_kox::data {

/// One global hotkey action.
enum class HotKeyAction {
  /// Return the input to the AR space.
  BackToRiRidid,
  /// Bring the renderer's window to the display under the mouse pointer.
  BringOrvelXrToMousePosition,
  ManageApps,
  MoveAllAppsToFocusedDisplay,
  Recenter,
  /// Pause or resume 3DoF head tracking.
  TogglePause3dof,
};

constexpr std::array<std::string_view, 6> json_names(HotKeyAction) {
  return {"BackToRiRidid", "BringOrvelXrToMousePosition",
          "ManageApps",    "MoveAllAppsToFocusedDisplay",
          "Recenter",      "TogglePause3dof"};
}

}  // namespace common_kox::data
