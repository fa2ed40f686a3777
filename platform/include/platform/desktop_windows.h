#pragma once
// The desktop's top-level application windows: listing them with their owner and outer
// rectangle, and moving, restoring, maximising and raising them.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/error.h"

namespace platform {

/// A rectangle in desktop pixels; width and height may be zero.
struct WindowRect {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  bool operator==(const WindowRect&) const = default;
};

/// An icon of a window: `width` × `height` pixels, RGBA, row by row.
struct WindowIcon {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;
};

/// One top-level window as the system lists it.
struct WindowInfo {
  std::uint64_t handle = 0;
  std::uint32_t process_id = 0;  // 0 when the window does not say
  std::string title;             // as the window names itself; may be empty
  bool visible = false;          // mapped, and not hidden by the window manager
  bool minimized = false;
  bool maximized = false;
  std::optional<WindowRect> rect;  // outer rectangle, frame included; none when unreadable
  /// A palette, toolbar, dock or the like: kept off the taskbar, or of a type other than a
  /// normal window or a dialog.
  bool tool_window = false;
  bool operator==(const WindowInfo&) const = default;
};

class DesktopWindows {
 public:
  virtual ~DesktopWindows() = default;
  /// The top-level windows in the system's order (bottom of the stack first where known).
  virtual Result<std::vector<WindowInfo>> windows() = 0;
  /// One window now; none when it is gone.
  virtual std::optional<WindowInfo> window(std::uint64_t handle) = 0;
  /// The window that has the focus, when any.
  virtual std::optional<std::uint64_t> foreground() = 0;
  /// The largest icon the window offers, when it offers one.
  virtual std::optional<WindowIcon> icon(std::uint64_t handle) = 0;

  /// Maps a hidden window.
  virtual Result<void> show(std::uint64_t handle) = 0;
  /// Ends the minimised and the maximised state.
  virtual Result<void> restore(std::uint64_t handle) = 0;
  virtual Result<void> maximize(std::uint64_t handle) = 0;
  /// Moves and resizes the window so that its outer rectangle becomes `rect`.
  virtual Result<void> set_outer_rect(std::uint64_t handle, const WindowRect& rect) = 0;
  /// Raises the window and gives it the focus.
  virtual Result<void> activate(std::uint64_t handle) = 0;
};

/// The process's facility: the fake when use_fake_backends(), else X11 on $DISPLAY.
std::shared_ptr<DesktopWindows> desktop_windows();

/// Replaces the process's facility (tests inject a fake); nullptr goes back to the default.
/// Returns the replacement that was in place before, or nullptr.
std::shared_ptr<DesktopWindows> set_desktop_windows(std::shared_ptr<DesktopWindows> facility);

/// Removes the desktop's announcement of a window manager that no longer runs (it names a
/// window that is gone), as toolkits that trust it fail to open windows; true when one was
/// removed. Nothing to do on the fake desktop.
bool forget_stale_window_manager();

/// The executable of a running process ("/proc/PID/exe"); none when it cannot be read.
std::optional<std::string> process_executable(std::uint32_t process_id);

}  // namespace platform
