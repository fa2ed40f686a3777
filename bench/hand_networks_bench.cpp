// The hand networks on oneDNN: the palm network, the landmark network and a whole detection on a
// 1280×720 frame of the fake camera, at 1 and 4 threads. scripts/bench then times the same models
// on onnxruntime (bench/hand_peer/bench_peer) in the same run. On a shared machine compare the
// "_min" rows of --benchmark_repetitions=10 with the peer's best batches.

#include <algorithm>
#include <vector>

#include <benchmark/benchmark.h>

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

void run_network(benchmark::State& state, const RuntimeModel& model, std::size_t side) {
  const auto input = input_of(side);
  std::vector<std::vector<float>> outputs;
  for (const auto& shape : model.output_shapes) {
    std::size_t n = 1;
    for (const auto d : shape) n *= d;
    outputs.emplace_back(n);
  }
  std::vector<std::span<float>> buffers(outputs.begin(), outputs.end());
  for (auto _ : state) {
    auto ran = run_model(model, model.input_shape, input, buffers);
    if (!ran) state.SkipWithError(ran.error().display().c_str());
    benchmark::DoNotOptimize(outputs[0].data());
  }
}

void palm_network(benchmark::State& state) {
  auto model =
      model::hand_detection::from_embedded(WorkerPool::create(std::size_t(state.range(0))));
  if (!model) return state.SkipWithError(model.error().display().c_str());
  run_network(state, *model, 192);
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
  run_network(state, *model, 224);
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
