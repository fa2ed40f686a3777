#pragma once
// The lock of a service object: shared or exclusive, taken by blocking a thread, by suspending a
// task of the async runtime, or with a callback that runs once the lock is held. Requests are
// granted in arrival order, so a waiting exclusive request is never overtaken by shared requests
// that came after it.

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/post.hpp>

namespace native_core::bridge {

enum class LockMode { Shared, Exclusive };

class FairRwLock {
 public:
  FairRwLock() = default;
  FairRwLock(const FairRwLock&) = delete;
  FairRwLock& operator=(const FairRwLock&) = delete;

  /// Waits on the calling thread. On a thread of the async runtime it throws instead: blocking
  /// there could stall the tasks that would release the lock.
  void lock_blocking(LockMode mode);

  /// Completes (`void()`) once the lock is held, on the completion handler's executor.
  template <class Token>
  auto async_lock(LockMode mode, Token&& token) {
    return boost::asio::async_initiate<Token, void()>(
        [this, mode](auto handler) {
          using Handler = decltype(handler);
          auto shared = std::make_shared<Handler>(std::move(handler));
          enqueue(mode, [shared] {
            auto executor = boost::asio::get_associated_executor(*shared);
            boost::asio::post(executor, [shared] { std::move (*shared)(); });
          });
        },
        token);
  }

  /// Calls `granted` once the lock is held: at once on this thread when it is free, else on the
  /// thread that releases it. Nothing waits meanwhile.
  void lock_then(LockMode mode, std::function<void()> granted) {
    enqueue(mode, std::move(granted));
  }

  void unlock(LockMode mode);

  /// For tests: the holders now (shared holders, or 1 for an exclusive one) and the waiters.
  std::size_t holders() const;
  std::size_t waiters() const;

 private:
  struct Waiter {
    LockMode mode;
    std::function<void()> grant;
  };

  // Takes the lock at once when nothing waits and the mode fits; else queues `grant`.
  void enqueue(LockMode mode, std::function<void()> grant);
  bool fits(LockMode mode) const;
  void take(LockMode mode);

  mutable std::mutex mutex_;
  std::size_t shared_holders_ = 0;
  bool exclusive_held_ = false;
  std::deque<Waiter> queue_;
};

/// Marks the calling thread as a thread of the async runtime (blocking locks refuse it).
void mark_runtime_thread();
bool on_runtime_thread();

}  // namespace native_core::bridge
