#pragma once
// The physical mouse buttons and the vertical wheel taken for this program alone, wherever the
// pointer is: while grabbed, presses, releases and wheel steps reach the handler and no other
// window. Pointer motion and the horizontal wheel are left to the desktop.

#include <chrono>
#include <functional>
#include <memory>

#include "platform/error.h"

namespace platform {

/// One button change or wheel step. Buttons are numbered as DOM mouse events number them:
/// 0 left, 1 middle, 2 right, 3 back, 4 forward.
struct PointerButtonEvent {
  enum class Kind { Button, Wheel };
  Kind kind = Kind::Button;
  int button = 0;
  bool pressed = false;
  /// Wheel only: 100 per notch, negative away from the user.
  double delta_y = 0.0;
  bool operator==(const PointerButtonEvent&) const = default;
};

class PointerButtonGrab {
 public:
  /// Runs on a thread of the facility's own.
  using Handler = std::function<void(const PointerButtonEvent&)>;

  virtual ~PointerButtonGrab() = default;
  /// Takes the buttons and the wheel and sends their events to `handler` (a new handler replaces
  /// the old one; the grab is kept once). Busy when another program holds a button, NotSupported
  /// without a desktop that allows it.
  virtual Result<void> grab(Handler handler) = 0;
  /// Gives the buttons and the wheel back; the handler is not called again.
  virtual void release() = 0;
  /// Whether the desktop's buttons are held now (false while the watchdog has let go).
  virtual bool grabbed() const = 0;
  /// Says that the owner is still responsive. Without this for the watchdog's period the grab is
  /// let go, so that a hung program cannot take the desktop's clicks; the next call takes it
  /// again.
  virtual void keep_alive() = 0;
};

/// How long the grab lasts without `keep_alive`.
inline constexpr std::chrono::milliseconds kPointerGrabWatchdog{2000};

/// The process's facility: the fake when use_fake_backends(), else the X11 one.
std::shared_ptr<PointerButtonGrab> pointer_button_grab();

/// Replaces the process's facility (tests inject a fake); nullptr goes back to the default.
/// Returns the replacement that was in place before, or nullptr.
std::shared_ptr<PointerButtonGrab> set_pointer_button_grab(std::shared_ptr<PointerButtonGrab> grab);

}  // namespace platform
