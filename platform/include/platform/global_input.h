#pragma once
// Listening to the whole desktop's keys and mouse buttons, whichever window has the focus. The
// events are only observed: every one still reaches the window it was meant for.

#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>

#include "platform/error.h"

namespace platform {

/// One key or button change somewhere on the desktop. Pointer motion is not reported.
struct GlobalInputEvent {
  enum class Kind : std::uint8_t { KeyDown, KeyUp, ButtonDown, ButtonUp };
  Kind kind = Kind::KeyDown;
  /// Keys: the X keycode, and the desktop's name of that physical key (XKB names such as "AC01"
  /// or "LWIN"; empty when it has none) and its first-level keysym (0 when none).
  std::uint32_t keycode = 0;
  std::string key_name;
  std::uint32_t keysym = 0;
  /// Buttons: numbered as X numbers them (1 left, 2 middle, 3 right, 4 to 7 the wheel, 8 back,
  /// 9 forward, then further buttons).
  std::uint32_t button = 0;
  bool operator==(const GlobalInputEvent&) const = default;
};

class GlobalInputListener {
 public:
  /// Called on the listening thread, once per event.
  using Handler = std::function<void(const GlobalInputEvent&)>;

  virtual ~GlobalInputListener() = default;
  /// Hands the desktop's key events (when `keys`) and button events (when `buttons`) to
  /// `handler` on the calling thread until `stop` is requested, then returns. Fails at once
  /// (NotSupported) without a desktop that offers such listening.
  virtual Result<void> listen(const Handler& handler, bool keys, bool buttons,
                              std::stop_token stop) = 0;
};

/// The process's facility: the scripted fake when use_fake_backends(), else XInput2 on $DISPLAY.
std::shared_ptr<GlobalInputListener> global_input_listener();

/// Replaces the process's facility (tests inject a fake); nullptr goes back to the default.
/// Returns the replacement that was in place before, or nullptr.
std::shared_ptr<GlobalInputListener> set_global_input_listener(
    std::shared_ptr<GlobalInputListener> listener);

}  // namespace platform
