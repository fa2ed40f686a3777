#pragma once
// A recording input injector: it keeps every event sent or posted, in order, and a test makes
// the next calls fail or removes windows.

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/input_injection.h"

namespace platform {

class FakeInputInjector final : public InputInjector {
 public:
  /// One event as it arrived; `window` is none for the desktop.
  struct Record {
    std::optional<std::uint64_t> window;
    InputEvent event;
    bool operator==(const Record&) const = default;
  };

  void set_virtual_desktop(VirtualDesktop desktop);
  /// Windows that posts may reach; a post to any other handle fails. Adding a window again
  /// replaces what it says about itself (a handle reused by another window).
  void add_window(std::uint64_t handle, WindowIdentity identity = {});
  void remove_window(std::uint64_t handle);
  /// While set, every send and post fails and records nothing.
  void set_failing(bool failing);

  /// Where the pointer is said to be until the next desktop move; none makes reading it fail.
  void set_pointer_position(std::optional<DesktopPoint> position);

  /// While set, each post of a key press says the key was left held again after it.
  void set_keys_held_again(bool held_again);

  std::vector<Record> records() const;
  void clear();

  Result<VirtualDesktop> virtual_desktop() override;
  Result<void> send(const InputEvent& event) override;
  Result<void> post_to_window(std::uint64_t window, const InputEvent& event) override;
  Result<WindowIdentity> window_identity(std::uint64_t window) override;
  /// The last desktop MoveTo, or what the test set.
  Result<DesktopPoint> pointer_position() override;
  bool held_again(std::uint8_t keycode) override;

 private:
  mutable std::mutex mutex_;
  VirtualDesktop desktop_{0, 0, 1920, 1080};
  std::map<std::uint64_t, WindowIdentity> windows_;
  bool failing_ = false;
  bool keys_held_again_ = false;
  std::vector<Record> records_;
  std::optional<DesktopPoint> pointer_;
};

}  // namespace platform
