// The glasses bridge's per-sample cost: one filter update and one fused sample through the
// fusion state, for each filter; and the time from a driver's sample to the fused `UpdateImu`
// at the engine's end of the bridge. A 1,000 Hz IMU leaves 1 ms per sample.

#include <chrono>
#include <cmath>
#include <ext/stdio_filebuf.h>
#include <filesystem>
#include <iostream>
#include <memory>

#include <unistd.h>

#include <benchmark/benchmark.h>

#include "glasses/ar_bridge/fusion_data.h"
#include "glasses/ar_bridge/native.h"
#include "glasses/ar_bridge/orientation_filter.h"
#include "glasses/glasses_drivers/driver_support.h"

namespace {

namespace imu = ar_driver_utils::imu_filter;
namespace gd = glasses_drivers;
using ar_driver_utils::FusionEvent;
using ar_driver_utils::ImuFilterType;
using namespace std::chrono_literals;

ImuFilterType filter_of(int index) {
  switch (index) {
    case 0:
      return imu::Plain{};
    case 1:
      return imu::Madgwick{0.025};
    case 2:
      return imu::Mahony{0.5, 0.0};
    default:
      return imu::FusionAhrs{0.5f, 2000.0f, 10.0f, 20.0f};
  }
}
const char* const kNames[] = {"Plain", "Madgwick", "Mahony", "FusionAhrs"};

// A slowly turning, slightly tilted head as a 1 kHz IMU reads it.
struct Motion {
  int i = 0;
  glm::vec3 gyro() const { return {0.01f * std::sin(i * 0.001f), 0.3f, -0.02f}; }
  glm::vec3 accel() const { return {0.3f, 0.2f * std::cos(i * 0.001f), 9.7f}; }
};

void BM_FilterUpdate(benchmark::State& state) {
  auto filter = ar_bridge::make_orientation_filter(filter_of(static_cast<int>(state.range(0))));
  Motion m;
  for (auto _ : state) {
    ++m.i;
    benchmark::DoNotOptimize(filter->update(m.gyro(), m.accel(), std::nullopt, 0.001f));
  }
  state.SetLabel(kNames[state.range(0)]);
}
BENCHMARK(BM_FilterUpdate)->DenseRange(0, 3);

// One AccGyro sample through the fusion state: bias, filter, smoothing and the UpdateImu send.
void BM_FusedSample(benchmark::State& state) {
  const auto folder =
      std::filesystem::temp_directory_path() / ("orvelxr-bench-" + std::to_string(::getpid()));
  auto [tx, rx] = common_kox::make_channel<FusionEvent>(64);
  ar_bridge::FusionData fusion("Bench", std::nullopt, -35.0f, std::move(tx), folder,
                               filter_of(static_cast<int>(state.range(0))));
  std::uint64_t t = 0;
  Motion m;
  for (auto _ : state) {
    ++m.i;
    t += 1000;
    const glm::vec3 g = m.gyro(), a = m.accel();
    fusion.handle_imu_event(gd::glasses_event::AccGyro{
        {a.x, a.y, a.z}, {g.x, g.y, g.z}, std::nullopt, t, std::nullopt});
    benchmark::DoNotOptimize(rx.try_receive());
  }
  state.SetLabel(kNames[state.range(0)]);
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_FusedSample)->DenseRange(0, 3);

// Glasses whose next sample is handed in by the benchmark; a silent read ends after 10 ms, at
// once while the drivers shut down.
class PacedGlasses final : public gd::GlassesDevice {
 public:
  explicit PacedGlasses(common_kox::Receiver<gd::GlassesEvent> samples)
      : samples_(std::move(samples)) {}
  gd::HidFuture<gd::DriverResult<gd::GlassesEvent>> read_event() override {
    auto next = gd::drivers_shutting_down() ? samples_.try_receive() : samples_.receive_for(10ms);
    if (!next) return gd::ready_error<gd::GlassesEvent>(gd::driver_error::PacketTimeout{});
    return gd::HidFuture<gd::DriverResult<gd::GlassesEvent>>::ready(std::move(*next));
  }
  gd::HidFuture<gd::DriverResult<std::string>> serial_number() override {
    return gd::ready_error<std::string>(gd::driver_error::NotImplemented{});
  }
  std::string_view model_name() const override { return "Bench Glasses"; }
  gd::HidFuture<gd::DriverResult<void>> apply_setting(
      const ar_driver_utils::GlassSetting&) override {
    return gd::ready_error<void>(gd::driver_error::NotImplemented{});
  }
  gd::HidFuture<gd::DriverResult<ar_driver_utils::GlassSetting>> read_setting(
      ar_driver_utils::GlassSettingKind) override {
    return gd::ready_error<ar_driver_utils::GlassSetting>(gd::driver_error::NotImplemented{});
  }

 private:
  common_kox::Receiver<gd::GlassesEvent> samples_;
};

// From the driver's sample to the fused UpdateImu received on the engine's side.
void BM_SampleToEngineEvent(benchmark::State& state) {
  const auto folder =
      std::filesystem::temp_directory_path() / ("orvelxr-bench-e2e-" + std::to_string(::getpid()));
  auto [sample_tx, sample_rx] = common_kox::make_channel<gd::GlassesEvent>(4);
  auto device_rx = std::make_shared<common_kox::Receiver<gd::GlassesEvent>>(std::move(sample_rx));
  auto bridge = ar_bridge::ArBridge::start(
      std::nullopt, std::nullopt, folder.string(), filter_of(static_cast<int>(state.range(0))),
      [device_rx](const auto&, const auto&) -> gd::DriverResult<gd::GlassesDevicePtr> {
        return gd::GlassesDevicePtr(std::make_unique<PacedGlasses>(std::move(*device_rx)));
      });
  // The connection reports come first.
  while (auto e = bridge.events().receive_for(2s)) {
    if (e->is<ar_driver_utils::fusion_event::Calibrated>()) break;
  }
  std::uint64_t t = 0;
  Motion m;
  for (auto _ : state) {
    ++m.i;
    t += 1000;
    const glm::vec3 g = m.gyro(), a = m.accel();
    (void)sample_tx.send(gd::glasses_event::AccGyro{
        {a.x, a.y, a.z}, {g.x, g.y, g.z}, std::nullopt, t, std::nullopt});
    if (t == 1000) continue;  // the first sample only sets the clock
    for (;;) {
      auto e = bridge.events().receive_for(1s);
      if (!e || e->is<ar_driver_utils::fusion_event::UpdateImu>()) break;
    }
  }
  state.SetLabel(kNames[state.range(0)]);
  bridge.shutdown();
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_SampleToEngineEvent)->DenseRange(0, 3)->UseRealTime();

}  // namespace

// The bridge prints its start line on standard output, where the report (JSON with
// --benchmark_format=json) must stand alone: the report goes to the real standard output and
// everything else the process prints goes to standard error.
int main(int argc, char** argv) {
  __gnu_cxx::stdio_filebuf<char> report(::dup(STDOUT_FILENO), std::ios::out);
  ::dup2(STDERR_FILENO, STDOUT_FILENO);
  std::streambuf* const printed = std::cout.rdbuf(&report);
  benchmark::Initialize(&argc, argv);
  const bool usage_error = benchmark::ReportUnrecognizedArguments(argc, argv);
  if (!usage_error) benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::cout.flush();
  std::cout.rdbuf(printed);
  return usage_error ? 1 : 0;
}
