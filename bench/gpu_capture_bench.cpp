// Capture to texture: a worker grabs 1920x1080 frames of a source (the synthetic one, or a monitor
// of an Xvfb server of the benchmark's own, whose picture keeps changing: a small square, or the
// whole monitor as a video or a scrolled page changes it) and copies each into memory the
// renderer imports; measured per frame from the grab to the frame's announcement on the panel's
// channel, with the process's CPU time per frame, and beside it, in the same run, the CPU of the
// source's bare grab per frame of the same picture: `vs_grab` is how many bare grabs one frame
// costs.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>

#include <benchmark/benchmark.h>

#include "bench/screen_scribbler.h"
#include "bench/thread_cpu.h"
#include "engine/render/gpu.h"
#include "platform/fake/synthetic_capture.h"
#include "platform/linux/x11_capture.h"
#include "platform/linux/xrandr_monitors.h"
#include "shared/test_support/xvfb_server.h"
#include "xr_stage/gpu_capture/platform/gpu_capture_bridge.h"
#include "xr_stage/gpu_capture/platform/gpu_capture_worker.h"

namespace {

using namespace xr_stage::gpu_capture::platform;

// CPU time of the source's own grab, per frame, over `frames` frames; 0 when it fails. Opened as
// any consumer opens it: a picture without alpha comes with its padding made opaque.
double bare_grab_cpu_ms(platform::ScreenCapture& capture, const platform::CaptureSource& source,
                        std::int64_t frames) {
  auto session = capture.open(source);
  platform::CaptureFrame frame;
  if (!session || !(*session)->grab(frame, std::chrono::seconds(10))) return 0.0;
  const double cpu0 = bench_support::process_cpu_seconds();
  for (std::int64_t i = 0; i < frames; ++i) {
    if (!(*session)->grab(frame, std::chrono::seconds(10))) return 0.0;
    benchmark::DoNotOptimize(frame.image().data());
  }
  return (bench_support::process_cpu_seconds() - cpu0) * 1e3 / static_cast<double>(frames);
}

// Frames of `source` through one worker until the benchmark has enough, then as many bare grabs.
void capture_to_texture(benchmark::State& state, std::shared_ptr<platform::ScreenCapture> capture,
                        platform::CaptureSource source) {
  const std::shared_ptr<platform::ScreenCapture> bare = capture;
  auto renderer_gpu = engine::render::Gpu::create({});
  if (!renderer_gpu) {
    state.SkipWithError("no Vulkan device");
    return;
  }
  GpuCaptureBridgeCell cell;
  if (!setup_gpu_capture(cell, **renderer_gpu)) {
    state.SkipWithError("no shared memory");
    return;
  }
  auto [tx, rx] = common_kox::make_channel<CaptureFrame>(2);
  CaptureRequest request;
  request.target = source;
  auto worker = spawn_capture_worker(request, std::move(tx), std::move(capture), cell);
  // Warm up: the worker's device and the first texture.
  for (int i = 0; i < 5; ++i) {
    auto f = rx.receive_for(std::chrono::seconds(10));
    if (auto slot = f ? f->texture->take_newest() : std::nullopt) f->texture->release(*slot);
  }
  std::int64_t frames = 0;
  const double cpu0 = bench_support::process_cpu_seconds();
  for (auto _ : state) {
    auto f = rx.receive_for(std::chrono::seconds(10));
    if (!f) {
      state.SkipWithError("no frame");
      break;
    }
    // The renderer's part: take the newest finished slot and give it back.
    if (auto slot = f->texture->take_newest()) f->texture->release(*slot);
    ++frames;
  }
  const double capture_ms =
      frames ? (bench_support::process_cpu_seconds() - cpu0) * 1e3 / static_cast<double>(frames)
             : 0.0;
  state.counters["cpu_ms_per_frame"] = capture_ms;
  worker = CaptureWorker(std::jthread(), std::make_shared<std::atomic<bool>>(true));
  const double grab_ms = bare_grab_cpu_ms(*bare, source, std::max<std::int64_t>(frames, 30));
  state.counters["grab_cpu_ms_per_frame"] = grab_ms;
  state.counters["vs_grab"] = grab_ms > 0 ? capture_ms / grab_ms : 0.0;
}

void BM_SyntheticCaptureToTexture(benchmark::State& state) {
  auto capture = std::make_shared<platform::SyntheticCapture>();
  capture->add_source(platform::CaptureSource::Kind::Monitor, 1, 1920, 1080);
  capture_to_texture(state, capture, {platform::CaptureSource::Kind::Monitor, 1, true});
}
BENCHMARK(BM_SyntheticCaptureToTexture)->Unit(benchmark::kMillisecond)->UseRealTime();

// The monitor of the benchmark's Xvfb, with a scribbler changing `width` x `height` of it.
void x11_monitor_capture(benchmark::State& state, unsigned width, unsigned height,
                         unsigned period_us) {
  static auto server =
      test_support::XvfbServer::installed() ? test_support::XvfbServer::start() : nullptr;
  if (!server) {
    state.SkipWithError("no Xvfb");
    return;
  }
  ::setenv("DISPLAY", server->display().c_str(), 1);
  auto monitors = platform::xrandr::make_monitor_facility()->monitors();
  if (!monitors || monitors->empty()) {
    state.SkipWithError("no monitor");
    return;
  }
  bench_support::ScreenScribbler scribbler(server->display(), width, height, period_us);
  capture_to_texture(state, platform::x11::make_screen_capture(),
                     {platform::CaptureSource::Kind::Monitor, monitors->front().id, false});
}

void BM_X11MonitorCaptureToTexture(benchmark::State& state) {
  x11_monitor_capture(state, 16, 16, 1000);
}
BENCHMARK(BM_X11MonitorCaptureToTexture)->Unit(benchmark::kMillisecond)->UseRealTime();

// Every frame new everywhere, as under a full-screen video: a new colour over the whole monitor
// faster than frames are taken.
void BM_X11FullMonitorChangeToTexture(benchmark::State& state) {
  x11_monitor_capture(state, 1920, 1080, 4000);
}
BENCHMARK(BM_X11FullMonitorChangeToTexture)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
