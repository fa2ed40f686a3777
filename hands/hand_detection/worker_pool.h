#pragma once
// The data-parallel worker pool of the hand crop's rows.
// count.

#include <cstddef>
#include <functional>
#include <memory>

struct pthreadpool;

namespace hand_detection {

class WorkerPool {
 public:
  /// A pool of `threads` threads (at least 1; 1 runs everything on the caller).
  static std::shared_ptr<WorkerPool> create(std::size_t threads);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  std::size_t threads() const { return threads_; }
  pthreadpool* native() const { return pool_; }
  /// Runs task(0) … task(count - 1) on the pool and returns when all are done.
  void parallelize(std::size_t count, const std::function<void(std::size_t)>& task) const;

 private:
  WorkerPool(pthreadpool* pool, std::size_t threads) : pool_(pool), threads_(threads) {}
  pthreadpool* pool_;
  std::size_t threads_;
};

/// min(4, half the processors), at least 1.
std::size_t default_thread_count();

}  // namespace hand_detection
