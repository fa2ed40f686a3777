// The hand networks on oneDNN: the palm network, the landmark network and a whole detection on a
// 1280×720 frame of the fake camera, at 1 and 4 threads. Each network benchmark then times the same
// model on onnxruntime (bench/hand_peer, Node.js) at the same thread count and reports both side
// by side: "cpu_ms" and "onnxruntime_cpu_ms" are the process CPU time per run, "vs_onnxruntime"
// their ratio (under 1: faster than the peer), "vs_onnxruntime_wall" the ratio of the mean wall
// times. On a shared machine the CPU ratio is the steadier one.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "bench/thread_cpu.h"

#include "hands/hand_detection/detector.h"
#include "hands/hand_detection/hand_landmark_model.h"
#include "hands/hand_detection/model/hand_detection.h"
#include "hands/hand_detection/model/hand_landmark_full.h"
#include "hands/hand_detection/preprocess.h"
#include "platform/fake/fake_cameras.h"

namespace {

using namespace hand_detection;

double fastest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

std::vector<float> input_of(std::size_t side) {
  std::vector<float> data(side * side * 3);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = float((i * 7919 + 104729) % 256) / 255.0f;
  return data;
}

/// The peer's figures for `kind` ("palm" or "landmark") at `threads` threads, or none when Node.js
/// or the peer cannot be set up.
std::optional<nlohmann::json> peer_figures(const std::string& kind, std::size_t threads) {
  const std::string peer = HAND_PEER_DIR;
  const std::string model = kind == "palm" ? "palm_detection_full.onnx" : "hand_landmark_full.onnx";
  const std::string command = "folder=$('" + peer +
                              "/setup') && NODE_PATH=\"$folder/node_modules\" " + "node '" + peer +
                              "/run_peer.js' measure " + kind + " \"$folder/" + model + "\" " +
                              std::to_string(threads) + " 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  std::string out;
  char buffer[256];
  while (fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
  if (pclose(pipe) != 0) return std::nullopt;
  auto figures = nlohmann::json::parse(out, nullptr, false);
  if (figures.is_discarded() || !figures.contains("cpu_ms")) return std::nullopt;
  return figures;
}

void run_network(benchmark::State& state, const RuntimeModel& model, std::size_t side,
                 const std::string& kind) {
  const auto input = input_of(side);
  std::vector<std::vector<float>> outputs;
  for (const auto& shape : model.output_shapes) {
    std::size_t n = 1;
    for (const auto d : shape) n *= d;
    outputs.emplace_back(n);
  }
  std::vector<std::span<float>> buffers(outputs.begin(), outputs.end());
  const double cpu_start = bench_support::process_cpu_seconds();
  const auto wall_start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    auto ran = run_model(model, model.input_shape, input, buffers);
    if (!ran) state.SkipWithError(ran.error().display().c_str());
    benchmark::DoNotOptimize(outputs[0].data());
  }
  const double runs = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
  const double cpu_ms = (bench_support::process_cpu_seconds() - cpu_start) * 1e3 / runs;
  const double wall_ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wall_start)
          .count() /
      runs;
  state.counters["cpu_ms"] = cpu_ms;
  // The peer runs after our loop, so the two never share the processors.
  const auto peer = peer_figures(kind, std::size_t(state.range(0)));
  if (!peer) return state.SetLabel("no onnxruntime peer (Node.js and bench/hand_peer/setup)");
  state.counters["onnxruntime_cpu_ms"] = (*peer)["cpu_ms"].get<double>();
  state.counters["vs_onnxruntime"] = cpu_ms / (*peer)["cpu_ms"].get<double>();
  state.counters["vs_onnxruntime_wall"] = wall_ms / (*peer)["wall_ms"].get<double>();
}

void palm_network(benchmark::State& state) {
  auto model =
      model::hand_detection::from_embedded(WorkerPool::create(std::size_t(state.range(0))));
  if (!model) return state.SkipWithError(model.error().display().c_str());
  run_network(state, *model, 192, "palm");
}
BENCHMARK(palm_network)
    ->Arg(1)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", fastest);

void landmark_network(benchmark::State& state) {
  auto model =
      model::hand_landmark_full::from_embedded(WorkerPool::create(std::size_t(state.range(0))));
  if (!model) return state.SkipWithError(model.error().display().c_str());
  run_network(state, *model, 224, "landmark");
}
BENCHMARK(landmark_network)
    ->Arg(1)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", fastest);

CameraFrame fake_camera_frame() {
  auto cameras = platform::make_default_fake_cameras();
  auto device = cameras->open("/dev/video0");
  platform::CameraPixels pixels;
  if (device) (void)(*device)->read(pixels, std::chrono::seconds(1));
  return CameraFrame{pixels.data, pixels.step, pixels.rows, pixels.cols, 3};
}

void letterbox_1280x720(benchmark::State& state) {
  const auto frame = fake_camera_frame();
  PreprocessScratch scratch;
  if (state.range(0) > 1) scratch.pool = WorkerPool::create(std::size_t(state.range(0)));
  for (auto _ : state) {
    auto done = resize_letterbox(scratch, frame, 192, 192);
    if (!done) return state.SkipWithError(done.error().display().c_str());
  }
}
BENCHMARK(letterbox_1280x720)
    ->Arg(1)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", fastest);

/// One hand region of a 1280×720 frame through crop, resize and the landmark network.
void landmark_stage(benchmark::State& state) {
  auto pool = WorkerPool::create(std::size_t(state.range(0)));
  auto model = model::hand_landmark_full::from_embedded(pool);
  if (!model) return state.SkipWithError(model.error().display().c_str());
  HandLandmarkModel stage;
  stage.model = std::move(*model);
  PreprocessScratch scratch;
  scratch.pool = pool;
  CameraFrame crop;
  const auto frame = fake_camera_frame();
  const HandRoi region{0.3, 0.4, 0.5, 0.5, 0.9};
  for (auto _ : state) {
    benchmark::DoNotOptimize(find_landmarks(stage, scratch, crop, frame, region, 0.0));
  }
}
BENCHMARK(landmark_stage)
    ->Arg(1)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", fastest);

/// Range 1: the palm threshold in percent. At 65 the fake camera's picture holds no palm; at 0
/// every anchor passes: 2016 candidates through suppression and two landmark runs, the worst
/// case.
void whole_detection(benchmark::State& state) {
  DetectorConfig config;
  config.detector_conf = double(state.range(1)) / 100;
  config.min_landmark_score = 0.0;
  auto detector = HandDetector::create(config, std::size_t(state.range(0)));
  if (!detector) return state.SkipWithError(detector.error().display().c_str());
  const auto frame = fake_camera_frame();
  std::size_t hands = 0;
  for (auto _ : state) {
    auto found = (*detector)->detect(frame);
    if (!found) return state.SkipWithError(found.error().display().c_str());
    hands = found->size();
  }
  state.counters["hands"] = double(hands);
}
BENCHMARK(whole_detection)
    ->ArgNames({"threads", "threshold_percent"})
    ->Args({1, 65})
    ->Args({4, 65})
    ->Args({1, 0})
    ->Args({4, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", fastest);

}  // namespace

BENCHMARK_MAIN();
