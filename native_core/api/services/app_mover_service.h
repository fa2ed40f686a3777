#pragma once
// The app mover: open application windows of the desktop, moved onto a chosen display, and
// programs started there. Failures are plain texts.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "native_core/api/models/service_records.h"
#include "platform/desktop_windows.h"
#include "platform/error.h"

namespace native_core::api::services {

/// A display's area in desktop pixels, as the UI passes it.
struct DisplayRect {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
};

namespace app_mover {
inline constexpr std::string_view kNoWindowBounds = "Failed to get window bounds";
inline constexpr std::string_view kLaunchShortcutFailed = "Failed to launch shortcut: ";
inline constexpr std::string_view kSpawnFailed = "Failed to spawn process: ";

/// Titles of the desktop's own windows and of this system's programs, which are never moved.
bool is_excluded_window_title(std::string_view title);
/// The texts that recognise the window of a launched program: the path's stem lower-cased, its
/// letters and digits, its words of at least 4 bytes, then for an application entry the stem of
/// the program it starts and that stem's letters and digits.
std::vector<std::string> launch_hints(const std::string& path);
}  // namespace app_mover

/// What the mover works on and how long it waits; the defaults are the desktop's.
struct AppMoverOptions {
  std::shared_ptr<platform::DesktopWindows> windows;  // default: the process's facility
  std::optional<std::string> icon_cache;              // default: the user's icon cache
  std::uint32_t own_process_id = 0;                   // default: this process
  std::chrono::milliseconds settle{50};               // after restoring a window, before moving it
  std::chrono::milliseconds poll{150};                // between two looks for a launched window
  std::chrono::milliseconds search{14'000};
  std::chrono::milliseconds follow{2'500};  // how long a moved window is brought back
};

class AppMover {
 public:
  AppMover();
  explicit AppMover(AppMoverOptions options);

  /// The application windows worth moving, in the system's order: not our own, not the
  /// desktop's, at least 50 × 50, with the program's name and icon where known.
  std::vector<models::OpenWindowInfo> list_open_windows();
  /// Centres the window in the display, shrunk to it when larger, kept maximised when it was.
  platform::Result<void> move_window_to_display(std::uint64_t window, const DisplayRect& display);
  /// Moves every listed window; the count of those moved.
  std::uint32_t move_all_apps_to_display(const DisplayRect& display);
  /// Starts the program (an application entry, an executable, or a file opened with its
  /// application) and returns; a watcher thread moves its window when it appears.
  platform::Result<void> launch_app_and_move_to_display(const std::string& path,
                                                        const DisplayRect& display);

 private:
  AppMoverOptions options_;
};

/// The new geometry of a window of `current` size moved into `display`. A display smaller than
/// 200 × 150 still gives a well-formed rectangle.
platform::WindowRect placement_in_display(const platform::WindowRect& current,
                                          const DisplayRect& display);

}  // namespace native_core::api::services
