#pragma once
// FrameWake: how another thread tells a waiting frame loop that there is work for the next frame.
// Copies share one signal. A notify that comes while no one waits is kept for the next wait, so
// work that arrives during a frame is never slept over.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace engine::app {

class FrameWake {
 public:
  FrameWake() : state_(std::make_shared<State>()) {}

  /// Wakes the loop, or the next wait when it is not waiting yet.
  void notify() const { state_->notify(); }
  /// A callable that notifies, for threads that must not hold the app's resources.
  std::function<void()> notifier() const {
    return [state = state_] { state->notify(); };
  }
  /// Waits until notified or `deadline`; true when notified. Takes the notification.
  bool wait_until(std::chrono::steady_clock::time_point deadline) const {
    std::unique_lock lock(state_->mutex);
    const bool woken = state_->woken.wait_until(lock, deadline, [&] { return state_->pending; });
    state_->pending = false;
    return woken;
  }

 private:
  struct State {
    void notify() {
      {
        std::lock_guard lock(mutex);
        if (pending) return;
        pending = true;
      }
      woken.notify_one();
    }
    std::mutex mutex;
    std::condition_variable woken;
    bool pending = false;
  };
  std::shared_ptr<State> state_;
};

}  // namespace engine::app
