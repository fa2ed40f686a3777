#pragma once
// Input injection: pointer, wheel and key events sent to the whole desktop as if the user made
// them, or posted to one window in its own client pixels without moving the real pointer.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/error.h"

namespace platform {

enum class PointerButton : std::uint8_t { Left, Right, Middle, Back, Forward };

/// The bounding box of every monitor, in desktop pixels.
struct VirtualDesktop {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  bool operator==(const VirtualDesktop&) const = default;
};

/// One injected event. Keys are X keysyms. Wheel steps are in 120ths of a notch, positive
/// vertical away from the user, positive horizontal to the right.
/// Bits of InputEvent::modifiers.
enum ModifierMask : std::uint8_t {
  ShiftHeld = 1,
  ControlHeld = 2,
  AltHeld = 4,
  SuperHeld = 8,
};

struct InputEvent {
  enum class Kind : std::uint8_t {
    MoveBy,      // relative pointer move by (x, y)
    MoveTo,      // pointer move to (x, y)
    ButtonDown,  // `button` goes down at (x, y)
    ButtonUp,    // `button` goes up at (x, y)
    Wheel,       // wheel turn (wheel_x, wheel_y) at (x, y)
    KeyDown,
    KeyUp,
  };
  Kind kind = Kind::MoveTo;
  std::int32_t x = 0;
  std::int32_t y = 0;
  PointerButton button = PointerButton::Left;
  // Buttons held while moving; only window posts carry them.
  bool left_held = false;
  bool right_held = false;
  bool middle_held = false;
  // Modifier keys held (a ModifierMask), so that a posted "a" with Shift down reads as "A".
  // Only window posts carry them.
  std::uint8_t modifiers = 0;
  std::int64_t wheel_x = 0;
  std::int64_t wheel_y = 0;
  std::uint32_t keysym = 0;
  // The key by the desktop's own number for it (X11: the keycode, 8 to 255); when not 0 it is
  // sent as it stands, in place of `keysym`, and `keysym` (when not 0) is what it typed where it
  // was pressed: a window post types that keysym instead when no key of the desktop's keyboard
  // map produces it now.
  std::uint8_t keycode = 0;
  bool operator==(const InputEvent&) const = default;
};

/// What a window says about itself besides its handle: enough to tell a reused handle from the
/// window it named before.
/// A point of the virtual desktop, in desktop pixels.
struct DesktopPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool operator==(const DesktopPoint&) const = default;
};

/// The desktop's key repeat: the first repeat after `delay`, then one every `interval`.
struct KeyRepeat {
  std::chrono::milliseconds delay{0};
  std::chrono::milliseconds interval{0};
  bool operator==(const KeyRepeat&) const = default;
};

struct WindowIdentity {
  std::uint32_t process_id = 0;  // 0 when the window does not say
  std::string class_name;        // the window's class (X11: WM_CLASS); may be empty
  std::string title;             // may be empty
  bool operator==(const WindowIdentity&) const = default;
};

class InputInjector {
 public:
  virtual ~InputInjector() = default;
  virtual Result<VirtualDesktop> virtual_desktop() = 0;
  /// Sends the event to the desktop's input queue. Positions of MoveTo are desktop pixels from
  /// the virtual desktop's top-left corner; buttons, wheel and keys act where the pointer is.
  virtual Result<void> send(const InputEvent& event) = 0;
  /// Posts the event to one window, positions in its client pixels; fails when `window` names
  /// no window.
  virtual Result<void> post_to_window(std::uint64_t window, const InputEvent& event) = 0;
  /// How the desktop repeats `keycode` while it is held: none when that key does not repeat.
  /// Injectors that cannot tell refuse.
  virtual Result<std::optional<KeyRepeat>> key_repeat(std::uint8_t keycode) {
    (void)keycode;
    return fail(ErrorKind::NotSupported, "key repeat cannot be read");
  }
  /// Whether the desktop holds `keycode` down now. Injectors that cannot tell refuse.
  virtual Result<bool> key_held(std::uint8_t keycode) {
    (void)keycode;
    return fail(ErrorKind::NotSupported, "held keys cannot be read");
  }
  /// Whether the last post of a press of `keycode` to a window left the key held again, as the
  /// desktop held it before; its press then comes back to the window that has the focus again.
  virtual bool held_again(std::uint8_t keycode) {
    (void)keycode;
    return false;
  }
  /// Where the desktop pointer is now. Injectors that cannot tell refuse.
  virtual Result<DesktopPoint> pointer_position() {
    return fail(ErrorKind::NotSupported, "the pointer position cannot be read");
  }
  /// What the window that `window` names now says about itself; fails when it names none.
  /// Injectors that cannot tell refuse, so that nothing is posted to a window they cannot check.
  virtual Result<WindowIdentity> window_identity(std::uint64_t window) {
    (void)window;
    return fail(ErrorKind::NotSupported, "windows cannot be identified");
  }
};

/// The process's injector: the recording fake when use_fake_backends(), else XTest on $DISPLAY.
/// The real one fails to be made when there is no display or no XTest extension.
Result<std::shared_ptr<InputInjector>> input_injector();

/// Replaces the process's injector (tests put a fake in place); nullptr goes back to the
/// default. Returns the replacement that was in place before, or nullptr.
std::shared_ptr<InputInjector> set_input_injector(std::shared_ptr<InputInjector> injector);

}  // namespace platform
