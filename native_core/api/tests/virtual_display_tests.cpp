// The virtual display calls: one request per call to the worker's queue, the worker's answer or
// the defaults when the worker is gone.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include "native_core/api/services/virtual_display.h"
#include "shared/test_support/captured_stdout.h"

namespace native_core::api::services {
namespace {

using namespace std::chrono_literals;

// A driver that can hold its `add` until released, fail its removals and records calls.
class FakeDriver final : public VirtualDisplayDriver {
 public:
  std::optional<VirtualDisplayResult> add(const VirtualDisplayConfig& config) override {
    std::unique_lock lock(mutex);
    ++adds_started;
    changed.notify_all();
    changed.wait(lock, [&] { return !hold_adds; });
    ids_.push_back(100 + static_cast<std::uint32_t>(ids_.size()));
    last_config = config;
    return VirtualDisplayResult{ids_.back(), 7};
  }
  Removal remove_all() override {
    std::lock_guard lock(mutex);
    if (fail_removals) return platform::fail(platform::ErrorKind::Failed, "pipe broken");
    ids_.clear();
    return {};
  }
  Removal remove(std::uint32_t id) override {
    std::lock_guard lock(mutex);
    if (fail_removals) return platform::fail(platform::ErrorKind::Failed, "pipe broken");
    std::erase(ids_, id);
    return {};
  }
  std::vector<std::uint32_t> ids() override {
    std::lock_guard lock(mutex);
    if (throw_on_ids) throw std::runtime_error("driver query failed");
    return ids_;
  }

  void release_adds() {
    std::lock_guard lock(mutex);
    hold_adds = false;
    changed.notify_all();
  }

  std::mutex mutex;
  std::condition_variable changed;
  bool hold_adds = false;
  bool fail_removals = false;
  bool throw_on_ids = false;
  int adds_started = 0;
  VirtualDisplayConfig last_config;

 private:
  std::vector<std::uint32_t> ids_;
};

// Runs one awaitable on a private runtime and returns its value.
template <class T>
T run(boost::asio::io_context& io, boost::asio::awaitable<T> task) {
  auto future = boost::asio::co_spawn(io, std::move(task), boost::asio::use_future);
  return future.get();
}

class VirtualDisplayCalls : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 2; ++i) threads.emplace_back([this] { io.run(); });
  }
  void TearDown() override {
    work.reset();
    io.stop();
    for (auto& t : threads) t.join();
  }
  boost::asio::io_context io;
  std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> work{
      io.get_executor()};
  std::vector<std::thread> threads;
};

TEST_F(VirtualDisplayCalls, each_call_is_answered_by_the_worker) {
  auto driver = std::make_unique<FakeDriver>();
  FakeDriver* fake = driver.get();
  auto manager = std::make_shared<VirtualDisplayManager>(std::move(driver));
  VirtualDisplay display(manager);
  VirtualDisplay other(manager);  // another handle on the same manager

  auto added = run(io, display.add_virtual_display({2560, 1440, 110, false, 120, "Desk"}));
  ASSERT_TRUE(added.has_value());
  EXPECT_EQ(added->monitor_id, 100u);
  EXPECT_EQ(fake->last_config.name, "Desk");
  run(io, other.add_virtual_display({}));
  EXPECT_EQ(run(io, display.get_virtual_display_ids()), (std::vector<std::uint32_t>{100, 101}));
  EXPECT_TRUE(run(io, display.check_driver_installed()));
  EXPECT_TRUE(run(io, display.is_supported()));
  EXPECT_TRUE(run(io, display.remove_virtual_display(999)).has_value())
      << "an unknown id is no error";
  EXPECT_TRUE(run(io, display.remove_virtual_display(100)).has_value());
  EXPECT_EQ(run(io, other.get_virtual_display_ids()), std::vector<std::uint32_t>{101});
  EXPECT_TRUE(run(io, display.remove_all_virtual_displays()).has_value());
  EXPECT_TRUE(run(io, display.get_virtual_display_ids()).empty());

  fake->throw_on_ids = true;
  EXPECT_TRUE(run(io, display.get_virtual_display_ids()).empty())
      << "a request the worker drops gives the default";
}

TEST_F(VirtualDisplayCalls, without_a_driver_support_is_still_claimed_and_removals_complete) {
  VirtualDisplay display(
      std::make_shared<VirtualDisplayManager>(std::unique_ptr<VirtualDisplayDriver>{}));
  EXPECT_TRUE(run(io, display.is_supported()));
  EXPECT_EQ(run(io, display.add_virtual_display({})), std::nullopt);
  EXPECT_FALSE(run(io, display.check_driver_installed()));
  EXPECT_TRUE(run(io, display.get_virtual_display_ids()).empty());
  EXPECT_TRUE(run(io, display.remove_all_virtual_displays()).has_value());

  ::test_support::capture_stdout();
  EXPECT_TRUE(run(io, display.remove_virtual_display(1)).has_value());
  EXPECT_EQ(::test_support::captured_stdout(),
            "No driver connected, trying to load\n"
            "Failed to connect to driver No virtual display driver\n")
      << "only the connection attempt is written, no \"Display not found\"";
}

TEST_F(VirtualDisplayCalls, a_driver_that_comes_later_is_found_by_the_next_call) {
  int attempts = 0;
  auto manager = std::make_shared<VirtualDisplayManager>([&]() -> DriverConnection {
    if (++attempts == 1)
      return platform::fail(platform::ErrorKind::NotFound, "Failed to open pipe: not there");
    return std::make_unique<FakeDriver>();
  });
  VirtualDisplay display(manager);
  EXPECT_TRUE(run(io, display.is_supported()));
  EXPECT_EQ(attempts, 0) << "the support answer does not touch the driver";

  ::test_support::capture_stdout();
  EXPECT_FALSE(run(io, display.check_driver_installed()));
  EXPECT_TRUE(run(io, display.check_driver_installed()));
  EXPECT_TRUE(run(io, display.check_driver_installed()));
  EXPECT_EQ(::test_support::captured_stdout(),
            "No driver connected, trying to load\n"
            "Failed to connect to driver Failed to open pipe: not there\n"
            "No driver connected, trying to load\n"
            "Successfully connected to driver\n"
            "Driver already installed\n");
  EXPECT_EQ(attempts, 2);
}

TEST_F(VirtualDisplayCalls, removals_that_did_not_happen_are_errors) {
  auto driver = std::make_unique<FakeDriver>();
  driver->fail_removals = true;
  auto manager = std::make_shared<VirtualDisplayManager>(std::move(driver));
  VirtualDisplay display(manager);
  for (auto removal : {run(io, display.remove_all_virtual_displays()),
                       run(io, display.remove_virtual_display(1))}) {
    ASSERT_FALSE(removal.has_value());
    EXPECT_EQ(removal.error().text, "pipe broken");
  }

  // Nothing reaches a worker whose queue is closed.
  manager->queue().close();
  for (auto removal : {run(io, display.remove_all_virtual_displays()),
                       run(io, display.remove_virtual_display(1))}) {
    ASSERT_FALSE(removal.has_value());
    EXPECT_EQ(removal.error().text, kWorkerGone);
  }
  EXPECT_FALSE(run(io, display.is_supported())) << "the default of an undelivered request";
}

TEST_F(VirtualDisplayCalls, a_full_queue_holds_senders_until_there_is_room_or_the_worker_ends) {
  auto driver = std::make_unique<FakeDriver>();
  FakeDriver* fake = driver.get();
  fake->hold_adds = true;
  auto manager = std::make_shared<VirtualDisplayManager>(std::move(driver), 1);
  VirtualDisplay display(manager);
  std::vector<std::future<std::optional<VirtualDisplayResult>>> adds;
  for (int i = 0; i < 3; ++i) {
    adds.push_back(
        boost::asio::co_spawn(io, display.add_virtual_display({}), boost::asio::use_future));
  }
  {
    std::unique_lock lock(fake->mutex);
    fake->changed.wait(lock, [&] { return fake->adds_started == 1; });
  }
  for (int i = 0; i < 2000 && manager->queue().size() < 2; ++i) std::this_thread::sleep_for(1ms);
  EXPECT_EQ(manager->queue().size(), 2u) << "one queued, one waiting for room";
  fake->release_adds();
  for (auto& add : adds) EXPECT_TRUE(add.get().has_value());

  // A sender that waits when the queue closes sees the worker's default. The io threads start
  // the three calls in any order, so which one waits is not known beforehand.
  {
    std::lock_guard lock(fake->mutex);
    fake->hold_adds = true;
  }
  for (int i = 0; i < 3; ++i) {
    adds[i] = boost::asio::co_spawn(io, display.add_virtual_display({}), boost::asio::use_future);
  }
  {
    std::unique_lock lock(fake->mutex);
    fake->changed.wait(lock, [&] { return fake->adds_started == 4; });
  }
  for (int i = 0; i < 2000 && manager->queue().size() < 2; ++i) std::this_thread::sleep_for(1ms);
  EXPECT_EQ(manager->queue().size(), 2u);
  manager->queue().close();
  auto ready = [](auto& add) { return add.wait_for(0s) == std::future_status::ready; };
  for (int i = 0; i < 2000 && std::none_of(adds.begin(), adds.end(), ready); ++i) {
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_EQ(std::count_if(adds.begin(), adds.end(), ready), 1) << "only the waiting sender ends";
  fake->release_adds();
  int defaults = 0;
  for (auto& add : adds) defaults += add.get().has_value() ? 0 : 1;
  EXPECT_EQ(defaults, 1) << "the queued request is still served after the close";
}

}  // namespace
}  // namespace native_core::api::services
