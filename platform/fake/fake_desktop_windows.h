#pragma once
// A scripted desktop: a test lays out the windows, the focus and their icons; the facility
// applies moves to them and records every call.

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop_windows.h"

namespace platform {

class FakeDesktopWindows final : public DesktopWindows {
 public:
  /// One call that changed a window, for tests to read back: "show", "restore", "maximize",
  /// "move" (with the rectangle) or "activate".
  struct Call {
    std::string what;
    std::uint64_t handle = 0;
    WindowRect rect;
    bool operator==(const Call&) const = default;
  };

  // Script. Windows keep the order in which they were first added.
  void add_window(const WindowInfo& window);
  void remove_window(std::uint64_t handle);
  /// Changes a window as its program would (a move of its own, a new title).
  void update_window(const WindowInfo& window);
  void set_foreground(std::optional<std::uint64_t> handle);
  void set_window_manager_name(std::optional<std::string> name);
  void set_icon(std::uint64_t handle, WindowIcon icon);
  void fail_listing(std::optional<std::string> message);

  // Observation.
  std::vector<Call> calls() const;
  std::optional<WindowInfo> find(std::uint64_t handle) const;

  Result<std::vector<WindowInfo>> windows() override;
  std::optional<WindowInfo> window(std::uint64_t handle) override;
  std::optional<std::uint64_t> foreground() override;
  std::optional<std::string> window_manager_name() override;
  std::optional<WindowIcon> icon(std::uint64_t handle) override;
  Result<void> show(std::uint64_t handle) override;
  Result<void> restore(std::uint64_t handle) override;
  Result<void> maximize(std::uint64_t handle) override;
  Result<void> set_outer_rect(std::uint64_t handle, const WindowRect& rect) override;
  Result<void> activate(std::uint64_t handle) override;

 private:
  WindowInfo* find_locked(std::uint64_t handle);

  mutable std::mutex mutex_;
  std::vector<WindowInfo> windows_;
  std::map<std::uint64_t, WindowIcon> icons_;
  std::optional<std::uint64_t> foreground_;
  std::optional<std::string> window_manager_name_;
  std::optional<std::string> listing_failure_;
  std::vector<Call> calls_;
};

}  // namespace platform
