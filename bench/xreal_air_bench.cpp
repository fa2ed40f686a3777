// Decoding XREAL Air IMU reports: the glasses send about 1,000 a second.

#include <array>
#include <cstdint>

#include <benchmark/benchmark.h>

#include "glasses/glasses_drivers/xreal_air/imu_device.h"

namespace {

void BM_DecodeXrealAirImuReports(benchmark::State& state) {
  using namespace glasses_drivers::xreal_air;
  ImuCalibration calibration;
  calibration.gyro_bias = {0.01f, -0.02f, 0.03f};
  calibration.accel_bias = {0.1f, 0.2f, -0.1f};
  std::array<std::uint8_t, 512> report{};
  report[0] = 0x01;
  report[1] = 0x02;
  for (std::size_t i = 4; i < 4 + kImuBlockSize; ++i) report[i] = static_cast<std::uint8_t>(i * 37);
  constexpr std::int64_t kReports = 1'000'000;
  for (auto _ : state) {
    for (std::int64_t i = 0; i < kReports; ++i) {
      report[4] = static_cast<std::uint8_t>(i);  // a new device time each report
      auto event = decode_imu_report(calibration, report, 0);
      benchmark::DoNotOptimize(event);
    }
  }
  state.SetItemsProcessed(state.iterations() * kReports);
}
BENCHMARK(BM_DecodeXrealAirImuReports)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
