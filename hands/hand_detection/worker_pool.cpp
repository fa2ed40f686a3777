#include "hands/hand_detection/worker_pool.h"

#include <pthreadpool.h>

#include <algorithm>
#include <thread>

namespace hand_detection {

std::shared_ptr<WorkerPool> WorkerPool::create(std::size_t threads) {
  threads = std::max<std::size_t>(threads, 1);
  pthreadpool_t pool = threads > 1 ? pthreadpool_create(threads) : nullptr;
  return std::shared_ptr<WorkerPool>(new WorkerPool(pool, pool != nullptr ? threads : 1));
}

WorkerPool::~WorkerPool() {
  if (pool_ != nullptr) pthreadpool_destroy(pool_);
}

void WorkerPool::parallelize(std::size_t count,
                             const std::function<void(std::size_t)>& task) const {
  auto run = [](void* context, std::size_t i) {
    (*static_cast<const std::function<void(std::size_t)>*>(context))(i);
  };
  pthreadpool_parallelize_1d(pool_, run, const_cast<std::function<void(std::size_t)>*>(&task),
                             count, 0);
}

std::size_t default_thread_count() {
  const std::size_t cores = std::thread::hardware_concurrency();
  return std::clamp<std::size_t>(cores / 2, 1, 4);
}

}  // namespace hand_detection
