#include "native_core/bridge/worker_pool.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

#include "shared/test_support/eventually.h"

namespace native_core::bridge {
namespace {

using namespace std::chrono_literals;

// Pools are never torn down; each test makes its own and leaves it.
WorkerPool& new_pool(unsigned threads) { return *new WorkerPool(threads); }

TEST(WorkerPool, one_worker_runs_the_jobs_in_the_order_they_were_posted) {
  WorkerPool& pool = new_pool(1);
  std::mutex mutex;
  std::vector<int> order;
  std::atomic<int> done = 0;
  for (int i = 0; i < 100; ++i) {
    pool.post([&, i] {
      {
        std::lock_guard lock(mutex);
        order.push_back(i);
      }
      ++done;
    });
  }
  ASSERT_TRUE(test_support::eventually([&] { return done.load() == 100; }));
  std::vector<int> expected(100);
  for (int i = 0; i < 100; ++i) expected[static_cast<std::size_t>(i)] = i;
  EXPECT_EQ(order, expected);
}

// Each job waits for all the others: only a pool that runs a burst side by side gets through
// (one worker watching the queue must not keep the burst to itself).
TEST(WorkerPool, a_burst_of_jobs_runs_side_by_side) {
  constexpr int kJobs = 4;
  WorkerPool& pool = new_pool(kJobs);
  ASSERT_TRUE(test_support::eventually([&] { return pool.sleeping() == kJobs; }));
  std::atomic<int> running = 0;
  std::atomic<int> met = 0;
  for (int i = 0; i < kJobs; ++i) {
    pool.post([&] {
      ++running;
      if (test_support::eventually([&] { return running.load() == kJobs; }, 10s)) ++met;
    });
  }
  EXPECT_TRUE(test_support::eventually([&] { return met.load() == kJobs; }, 15s));
}

// Workers that watch for work must go to sleep once nothing comes, and still wake for a job.
TEST(WorkerPool, idle_workers_sleep_and_wake_for_the_next_job) {
  WorkerPool& pool = new_pool(3);
  std::atomic<int> done = 0;
  for (int round = 1; round <= 3; ++round) {
    EXPECT_TRUE(test_support::eventually([&] { return pool.sleeping() == 3; })) << round;
    pool.post([&] { ++done; });
    EXPECT_TRUE(test_support::eventually([&] { return done.load() == round; })) << round;
  }
}

}  // namespace
}  // namespace native_core::bridge
