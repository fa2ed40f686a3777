#include "xr_stage/data/check_gpu.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>

#include <gtest/gtest.h>

namespace xr_stage::data {
namespace {

using namespace std::chrono_literals;

// Holds a count back until released; shared so that a thread left behind never outlives it.
struct Gate {
  std::mutex mutex;
  std::condition_variable cv;
  bool open = false;
  void release() {
    std::lock_guard lock(mutex);
    open = true;
    cv.notify_all();
  }
  void wait() {
    std::unique_lock lock(mutex);
    cv.wait(lock, [&] { return open; });
  }
};

TEST(CheckGpu, report_line_puts_dx12_first) {
  EXPECT_EQ(report_line({1, 2}), "{\"dx12_adapters\":1,\"vulkan_adapters\":2}\n");
  EXPECT_EQ(report_line({}), "{\"dx12_adapters\":0,\"vulkan_adapters\":0}\n");
}

TEST(CheckGpu, both_counts_arrive) {
  const auto report = check_gpu(
      [](GpuBackend b) -> std::optional<std::uint64_t> { return b == GpuBackend::Dx12 ? 1 : 2; });
  EXPECT_EQ(report, (GpuProbeReport{1, 2}));
}

TEST(CheckGpu, a_failed_or_missing_count_is_zero_and_the_other_still_counts) {
  const auto report = check_gpu([](GpuBackend b) -> std::optional<std::uint64_t> {
    if (b == GpuBackend::Dx12) return std::nullopt;
    return 3;
  });
  EXPECT_EQ(report, (GpuProbeReport{0, 3}));
  const auto thrown = check_gpu([](GpuBackend b) -> std::optional<std::uint64_t> {
    if (b == GpuBackend::Vulkan) throw std::runtime_error("no driver");
    return 1;
  });
  EXPECT_EQ(thrown, (GpuProbeReport{1, 0}));
}

TEST(CheckGpu, a_hanging_count_gives_zero_without_holding_up_the_report) {
  auto gate = std::make_shared<Gate>();
  const auto report = check_gpu(
      [gate](GpuBackend b) -> std::optional<std::uint64_t> {
        if (b == GpuBackend::Dx12) return 1;
        gate->wait();
        return 5;
      },
      100ms);
  EXPECT_EQ(report, (GpuProbeReport{1, 0}));
  gate->release();
}

TEST(CheckGpu, counts_run_at_the_same_time) {
  // The Vulkan count finishes only once the DX12 count has started: run one after the other,
  // the DX12 wait would time out.
  auto started = std::make_shared<std::atomic<int>>(0);
  const auto report = check_gpu(
      [started](GpuBackend) -> std::optional<std::uint64_t> {
        started->fetch_add(1);
        const auto until = std::chrono::steady_clock::now() + 5s;
        while (started->load() < 2 && std::chrono::steady_clock::now() < until) {
          std::this_thread::sleep_for(1ms);
        }
        return started->load() == 2 ? std::optional<std::uint64_t>(1) : std::nullopt;
      },
      5s);
  EXPECT_EQ(report, (GpuProbeReport{1, 1}));
}

TEST(CheckGpu, this_machine_has_no_dx12) {
  EXPECT_EQ(count_adapters(GpuBackend::Dx12), std::optional<std::uint64_t>(0));
}

}  // namespace
}  // namespace xr_stage::data
