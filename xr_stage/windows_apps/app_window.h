#pragma once
// Finding the window of a catalog app among the desktop's windows, and opening a found window
// as a virtual screen that captures it.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/ecs/commands.h"
#include "platform/desktop_windows.h"
#include "xr_stage/windows_apps/installed_app.h"

namespace xr_stage::windows_apps {

/// An outer window rectangle in desktop pixels.
struct WindowEdges {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
  bool operator==(const WindowEdges&) const = default;
};

/// One application window that was found.
struct LaunchedWindow {
  std::uint64_t hwnd = 0;
  std::uint32_t pid = 0;
  std::string title;  // trimmed
  WindowEdges rect;
  bool operator==(const LaunchedWindow&) const = default;
};

/// How long a restored minimised window is given to take its size again.
inline constexpr std::chrono::milliseconds kRestorePause{50};

/// The first window of the desktop that belongs to `app`: with `match_by_process` one of process
/// `process_id`, else one whose program, title or program name matches the app's. Windows of
/// this process, tool windows, system windows and windows of 79 pixels or less a side never
/// count. A minimised match is restored first. Blocking; callable from any thread.
std::optional<LaunchedWindow> find_app_window(
    platform::DesktopWindows& desktop, const InstalledApp& app, bool match_by_process,
    std::uint32_t process_id, std::chrono::milliseconds restore_pause = kRestorePause);

/// Restores and focuses the window and queues the virtual screen that captures it.
void activate_app_window(platform::DesktopWindows& desktop, std::uint64_t hwnd,
                         const std::string& title, const WindowEdges& rect,
                         engine::ecs::Commands& commands);

}  // namespace xr_stage::windows_apps
