#pragma once
// System-wide key combinations: registered with the desktop so that they reach this program
// whichever window has the focus.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/error.h"

namespace platform {

/// The modifiers of a combination, as bits.
namespace hotkey_modifier {
inline constexpr std::uint8_t kAlt = 1 << 0;
inline constexpr std::uint8_t kCapsLock = 1 << 1;
inline constexpr std::uint8_t kControl = 1 << 2;
inline constexpr std::uint8_t kFn = 1 << 3;
inline constexpr std::uint8_t kMeta = 1 << 4;
inline constexpr std::uint8_t kShift = 1 << 5;
}  // namespace hotkey_modifier

/// One combination: a physical key by its USB HID usage (0x0007xxxx) and the held modifiers.
struct HotkeyCombination {
  std::uint32_t usage = 0;
  std::uint8_t modifiers = 0;
  bool operator==(const HotkeyCombination&) const = default;
};

/// The desktop's registry of system-wide key combinations for this process.
class GlobalHotkeys {
 public:
  /// Called once per press of the combination; a key held down and repeating does not call it
  /// again. It may run on a thread of the facility's own.
  using KeyDownHandler = std::function<void()>;

  virtual ~GlobalHotkeys() = default;
  /// Registers `combination` under `identifier`. Busy when another program holds it,
  /// NotSupported when the desktop has no such facility or the key or a modifier cannot be
  /// grabbed there.
  virtual Result<void> register_hotkey(const std::string& identifier,
                                       const HotkeyCombination& combination,
                                       KeyDownHandler on_key_down) = 0;
  /// Drops every registration of this process, and its handlers.
  virtual Result<void> unregister_all() = 0;
};

/// The process's facility: the fake when use_fake_backends(), else the X11 one.
std::shared_ptr<GlobalHotkeys> global_hotkeys();

/// Replaces the process's facility (tests inject a fake); nullptr goes back to the default.
/// Returns the replacement that was in place before, or nullptr.
std::shared_ptr<GlobalHotkeys> set_global_hotkeys(std::shared_ptr<GlobalHotkeys> hotkeys);

}  // namespace platform
