#include "native_core/bridge/fair_rw_lock.h"

#include <condition_variable>
#include <stdexcept>
#include <vector>

namespace native_core::bridge {
namespace {

thread_local bool runtime_thread = false;

}  // namespace

void mark_runtime_thread() { runtime_thread = true; }
bool on_runtime_thread() { return runtime_thread; }

bool FairRwLock::fits(LockMode mode) const {
  if (exclusive_held_) return false;
  return mode == LockMode::Shared || shared_holders_ == 0;
}

void FairRwLock::take(LockMode mode) {
  if (mode == LockMode::Shared) {
    ++shared_holders_;
  } else {
    exclusive_held_ = true;
  }
}

void FairRwLock::enqueue(LockMode mode, std::function<void()> grant) {
  {
    std::lock_guard lock(mutex_);
    if (!queue_.empty() || !fits(mode)) {
      queue_.push_back({mode, std::move(grant)});
      return;
    }
    take(mode);
  }
  grant();
}

void FairRwLock::lock_blocking(LockMode mode) {
  if (on_runtime_thread()) {
    throw std::logic_error("Cannot block the current thread from within the async runtime");
  }
  std::mutex m;
  std::condition_variable cv;
  bool granted = false;
  enqueue(mode, [&] {
    std::lock_guard lock(m);
    granted = true;
    cv.notify_one();
  });
  std::unique_lock lock(m);
  cv.wait(lock, [&] { return granted; });
}

void FairRwLock::unlock(LockMode mode) {
  std::vector<std::function<void()>> granted;
  {
    std::lock_guard lock(mutex_);
    if (mode == LockMode::Shared) {
      if (shared_holders_ > 0) --shared_holders_;
    } else {
      exclusive_held_ = false;
    }
    // Grant from the front while the requests fit: one exclusive, or a run of shared ones.
    while (!queue_.empty() && fits(queue_.front().mode)) {
      take(queue_.front().mode);
      granted.push_back(std::move(queue_.front().grant));
      queue_.pop_front();
    }
  }
  for (auto& grant : granted) grant();
}

std::size_t FairRwLock::holders() const {
  std::lock_guard lock(mutex_);
  return exclusive_held_ ? 1 : shared_holders_;
}

std::size_t FairRwLock::waiters() const {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

}  // namespace native_core::bridge
