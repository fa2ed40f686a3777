#pragma once
// The bridge's worker pool: a fixed number of threads fed from one first-in first-out queue
// without a bound. A worker that runs out of work watches the queue for a short while before it
// sleeps, and only one does so at a time: calls from the UI come in bursts, and a call that
// finds a watching worker starts without a thread wake-up.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace native_core::bridge {

class WorkerPool {
 public:
  /// How long a worker that ran out of work watches the queue before it sleeps.
  static constexpr std::chrono::microseconds kWatch{100};

  /// Starts `threads` workers (at least one). They run until the process ends and are never
  /// joined, so a pool is made once and kept.
  explicit WorkerPool(unsigned threads);
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  /// Queues `job` behind every job queued before it.
  void post(std::function<void()> job);

  /// For tests: workers asleep now.
  std::size_t sleeping() const;

 private:
  void work();
  bool take(std::function<void()>& job);

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  std::size_t sleepers_ = 0;
  std::atomic<std::size_t> queued_{0};
  std::atomic<bool> watched_{false};  // a worker is watching the queue
};

}  // namespace native_core::bridge
