#include "native_core/bridge/worker_pool.h"

#include <algorithm>
#include <thread>

#include "shared/common_kox/spin_wait.h"

namespace native_core::bridge {
namespace {

// A sleeping worker looks at the queue again after this even without a wake-up.
constexpr auto kSleepLimit = std::chrono::seconds(1);

}  // namespace

WorkerPool::WorkerPool(unsigned threads) {
  for (unsigned i = 0; i < std::max(1u, threads); ++i) std::thread([this] { work(); }).detach();
}

void WorkerPool::post(std::function<void()> job) {
  bool wake = false;
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
    queued_.fetch_add(1);
    // A watching worker takes one job itself (it checks the queue again under this lock before
    // it sleeps, so that job is not left behind); more jobs than that need sleepers.
    wake = sleepers_ > 0 && (!watched_.load() || jobs_.size() > 1);
  }
  if (wake) wake_.notify_one();
}

std::size_t WorkerPool::sleeping() const {
  std::lock_guard lock(mutex_);
  return sleepers_;
}

bool WorkerPool::take(std::function<void()>& job) {
  std::lock_guard lock(mutex_);
  if (jobs_.empty()) return false;
  job = std::move(jobs_.front());
  jobs_.pop_front();
  queued_.fetch_sub(1);
  return true;
}

void WorkerPool::work() {
  std::function<void()> job;
  for (;;) {
    if (take(job)) {
      job();
      job = nullptr;
      continue;
    }
    bool expected = false;
    if (watched_.compare_exchange_strong(expected, true)) {
      const bool seen = common_kox::spin_until([&] { return queued_.load() > 0; }, kWatch);
      watched_.store(false);
      if (seen) continue;
    }
    std::unique_lock lock(mutex_);
    ++sleepers_;
    // A job posted while this worker watched, or just after, is already in the queue.
    while (jobs_.empty()) wake_.wait_for(lock, kSleepLimit);
    --sleepers_;
  }
}

}  // namespace native_core::bridge
