// Capture of one 1920 × 1080 frame, from the X11 source on an Xvfb server of the benchmark's own
// (a monitor through XShm, a window through XComposite + XShm) and from the synthetic source.
// Time is the grab's latency (wall clock, from the request to the BGRA frame in memory), CPU the
// capturing thread's CPU per frame; server_cpu_us is what the X server spent per frame.

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <benchmark/benchmark.h>

#include "bench/screen_scribbler.h"
#include "bench/thread_cpu.h"
#include "platform/fake/synthetic_capture.h"
#include "platform/linux/x11_capture.h"
#include "platform/linux/xrandr_monitors.h"
#include "shared/test_support/xvfb_server.h"

#include <X11/Xlib.h>

namespace {

using namespace std::chrono_literals;
using platform::CaptureSource;

// CPU time of a process so far, in microseconds (user + system).
double process_cpu_us(pid_t pid) {
  return bench_support::cpu_seconds("/proc/" + std::to_string(pid) + "/stat") * 1e6;
}

/// One Xvfb for the whole program, with a full-screen window of changing content.
class Desktop {
 public:
  static Desktop* get() {
    static std::unique_ptr<Desktop> desktop = start();
    return desktop.get();
  }

  const test_support::XvfbServer& server() const { return *server_; }
  Window window() const { return window_; }
  std::uint64_t monitor() const { return monitor_; }

 private:
  static std::unique_ptr<Desktop> start() {
    if (!test_support::XvfbServer::installed()) return nullptr;
    auto desktop = std::unique_ptr<Desktop>(new Desktop);
    desktop->server_ = test_support::XvfbServer::start();
    if (!desktop->server_) return nullptr;
    ::setenv("DISPLAY", desktop->server_->display().c_str(), 1);
    desktop->display_ = XOpenDisplay(nullptr);
    if (desktop->display_ == nullptr) return nullptr;
    Display* d = desktop->display_;
    desktop->window_ =
        XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1920, 1080, 0, 0, 0x336699);
    XMapWindow(d, desktop->window_);
    GC gc = XCreateGC(d, desktop->window_, 0, nullptr);
    for (int i = 0; i < 64; ++i) {
      XSetForeground(d, gc, 0x010203ul * static_cast<unsigned long>(i * 4));
      XFillRectangle(d, desktop->window_, gc, (i % 8) * 240, (i / 8) * 135, 240, 135);
    }
    XFreeGC(d, gc);
    XSync(d, False);
    auto monitors = platform::xrandr::make_monitor_facility()->monitors();
    if (!monitors || monitors->empty()) return nullptr;
    desktop->monitor_ = monitors->front().id;
    return desktop;
  }

  std::unique_ptr<test_support::XvfbServer> server_;
  Display* display_ = nullptr;
  Window window_ = 0;
  std::uint64_t monitor_ = 0;
};

void grab_frames(benchmark::State& state, platform::ScreenCapture& capture,
                 const CaptureSource& source, pid_t server) {
  auto session = capture.open(source);
  if (!session) {
    state.SkipWithError(session.error().text.c_str());
    return;
  }
  platform::CaptureFrame frame;
  if (!(*session)->grab(frame, 1s)) {  // the buffers are made outside the measurement
    state.SkipWithError("the first grab failed");
    return;
  }
  const double server_before = server > 0 ? process_cpu_us(server) : 0;
  for (auto _ : state) {
    if (auto grabbed = (*session)->grab(frame, 1s); !grabbed) {
      state.SkipWithError(grabbed.error().text.c_str());
      return;
    }
    benchmark::DoNotOptimize(frame.image().data());
  }
  if (frame.width != 1920 || frame.height != 1080) state.SkipWithError("not a 1920 x 1080 frame");
  if (server > 0) {
    state.counters["server_cpu_us"] = benchmark::Counter((process_cpu_us(server) - server_before) /
                                                         static_cast<double>(state.iterations()));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 1920 * 1080 * 4);
}

// A monitor (its rectangle of the root window) or the full-screen window, with or without the
// pointer drawn in.
void BM_X11(benchmark::State& state, CaptureSource::Kind kind) {
  Desktop* desktop = Desktop::get();
  if (desktop == nullptr) {
    state.SkipWithError("no Xvfb");
    return;
  }
  auto capture = platform::x11::make_screen_capture();
  const std::uint64_t id =
      kind == CaptureSource::Kind::Monitor ? desktop->monitor() : desktop->window();
  // Monitor captures grab only what changed: the screen keeps changing.
  bench_support::ScreenScribbler scribbler(desktop->server().display());
  grab_frames(state, *capture, {kind, id, state.range(0) != 0}, desktop->server().pid());
}
BENCHMARK_CAPTURE(BM_X11, monitor, CaptureSource::Kind::Monitor)
    ->ArgName("cursor")
    ->Arg(0)
    ->Arg(1)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_X11, window, CaptureSource::Kind::Window)
    ->ArgName("cursor")
    ->Arg(0)
    ->Arg(1)
    ->UseRealTime();

void BM_Synthetic(benchmark::State& state) {
  platform::SyntheticCapture capture;
  capture.add_source(CaptureSource::Kind::Monitor, 1, 1920, 1080);
  grab_frames(state, capture, {CaptureSource::Kind::Monitor, 1, false}, 0);
}
BENCHMARK(BM_Synthetic)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
