#pragma once
// FrameWake: how another thread tells a waiting frame loop that there is work for the next frame.
// Copies share one signal. A notify that comes while no one waits is kept for the next wait, so
// work that arrives during a frame is never slept over. A loop that sleeps elsewhere (in its
// window system's event wait) sets an interrupt that every notify also calls.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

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
  /// Called after every notify, from the notifying thread (it must be thread-safe); empty: none.
  void set_interrupt(std::function<void()> interrupt) const {
    std::lock_guard lock(state_->mutex);
    state_->interrupt = std::move(interrupt);
  }
  /// Takes a notification that came, without waiting; true when there was one.
  bool take() const {
    std::lock_guard lock(state_->mutex);
    return std::exchange(state_->pending, false);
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
      std::function<void()> poke;
      {
        std::lock_guard lock(mutex);
        if (pending) return;
        pending = true;
        poke = interrupt;
      }
      woken.notify_one();
      if (poke) poke();
    }
    std::mutex mutex;
    std::function<void()> interrupt;
    std::condition_variable woken;
    bool pending = false;
  };
  std::shared_ptr<State> state_;
};

}  // namespace engine::app
