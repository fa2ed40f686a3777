#pragma once
// Locks the mouse pointer to the UI window while the keyboard pad captures the keyboard, and
// shows it again afterwards. Tests swap in their own.

#include <functional>
#include <memory>

namespace app::features::ar_space {

class PointerLock {
 public:
  virtual ~PointerLock() = default;
  /// Starts a session; `ended` runs when the system ends it (say, the window lost the pointer).
  /// False when no session could be started.
  virtual bool start(std::function<void()> ended) = 0;
  /// Ends the session, if any.
  virtual void cancel() = 0;
  /// Shows the pointer again.
  virtual void showPointer() = 0;
};

/// The process's pointer lock: the application's focused window grabs the pointer and hides it.
PointerLock& pointer_lock();
/// Replaces the process's pointer lock (tests); null restores the window one.
void set_pointer_lock(std::shared_ptr<PointerLock> lock);

}  // namespace app::features::ar_space
