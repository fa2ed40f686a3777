#pragma once
// The pointer taken for play mode: hidden, held inside the window, and every movement reported
// as a relative step, until the lock is given back.

#include <functional>
#include <memory>

namespace app::features::webxr_browser {

class PointerLock {
 public:
  using Move = std::function<void(double dx, double dy)>;
  using Ended = std::function<void()>;

  virtual ~PointerLock() = default;
  /// False when there is no window to lock the pointer in.
  virtual bool start(Move move, Ended ended) = 0;
  /// Gives the pointer back and shows it; safe when not locked.
  virtual void stop() = 0;
  virtual bool locked() const = 0;
};

/// The process's lock: Qt's window grab with a blank cursor and warping back to the centre.
std::shared_ptr<PointerLock> pointer_lock();
/// Replaces it (tests); nullptr goes back to the default. Returns the one before.
std::shared_ptr<PointerLock> set_pointer_lock(std::shared_ptr<PointerLock> lock);

}  // namespace app::features::webxr_browser
