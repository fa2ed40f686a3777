// Page frame to panel texture: 1920x1080 web panels showing an animated page, drawn on lavapipe.
// The loop runs as the renderer's does: a frame starts no sooner than one 60 Hz refresh after the
// one before, draws only what changed, and otherwise sleeps until a page frame wakes it. One
// iteration lasts until every panel's texture got a new page frame; counters give the CPU time
// per frame of this process and of the web processes it started (also split by the page
// processes' threads), and both together in cores.
// Pages: one that changes all over every frame, and one where a small box moves over a still
// page.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/thread_cpu.h"
#include "engine/app/frame_demand.h"
#include "engine/app/frame_wake.h"
#include "engine/mesh/mesh.h"
#include "engine/mesh/mesh_plugin.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/offscreen.h"
#include "engine/render/render_plugin.h"
#include "engine/time/time.h"
#include "engine/transform/transform.h"
#include "shared/test_support/temp_folder.h"
#include "xr_stage/data/webview_rounded_panel_material.h"
#include "xr_stage/stage_plugins/browser_panel/browser_panel.h"

namespace {

using engine::assets::Assets;
using engine::assets::Handle;
using engine::render::Image;
using engine::transform::GlobalTransform;
using engine::transform::Transform;
using Material = xr_stage::data::WebviewRoundedExtension;
namespace bp = xr_stage::stage_plugins::browser_panel;

// The CPU time of this process's children (the web engine's processes), while they run: all of
// it, and that of the page processes' threads by what they do. The page's own thread runs its
// script, lays it out and paints it; the software GL rasterizer's threads draw the composited
// page, which the compositor thread puts together and hands over.
struct WebCpu {
  double total = 0;
  double page = 0;
  double raster = 0;
  double compositor = 0;
};

std::string first_line(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

void add_page_threads(const std::filesystem::path& process, WebCpu& cpu) {
  std::error_code error;
  for (const auto& thread : std::filesystem::directory_iterator(process / "task", error)) {
    const std::string name = first_line(thread.path() / "comm");
    double* into = nullptr;
    // Thread names are cut to their last 15 characters.
    if (name == "WPEWebProcess") into = &cpu.page;
    if (name.starts_with("llvmpipe-")) into = &cpu.raster;
    if (name.ends_with("Compositor")) into = &cpu.compositor;
    if (into) *into += bench_support::cpu_seconds(thread.path() / "stat");
  }
}

WebCpu children_cpu() {
  WebCpu cpu;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream children(task.path() / "children");
    std::string pid;
    while (children >> pid) {
      const std::filesystem::path process = "/proc/" + pid;
      cpu.total += bench_support::cpu_seconds(process / "stat");
      if (first_line(process / "comm") == "WPEWebProcess") add_page_threads(process, cpu);
    }
  }
  return cpu;
}

constexpr std::chrono::nanoseconds kRefresh{1'000'000'000 / 60};

void web_panels(benchmark::State& state, const char* page_file) {
  using Clock = std::chrono::steady_clock;
  const int panels = static_cast<int>(state.range(0));
  if (!engine::render::vulkan_device_available()) {
    state.SkipWithError("no Vulkan device");
    return;
  }
  test_support::TempFolder home;
  setenv("XDG_DATA_HOME", (home.path() / "data").c_str(), 1);
  setenv("XDG_CACHE_HOME", (home.path() / "cache").c_str(), 1);

  engine::app::App app;
  app.insert_resource(engine::app::FrameWake{});
  app.insert_resource(engine::app::FrameDemand{});
  const engine::app::FrameWake wake = app.world().resource<engine::app::FrameWake>();
  app.add_plugins(engine::time::TimePlugin{}, engine::transform::TransformPlugin{},
                  engine::render::RenderPlugin{}, xr_stage::data::WebviewRoundedMaterialPlugin{});
  bp::BrowserPanelPlugin browser;
  browser.runtime_folder = WEB_ENGINE_FOLDER;
  app.add_plugins(std::move(browser));
  auto& world = app.world();
  const auto target = engine::render::add_target_image(app, 640, 360);
  engine::render::Camera cam;
  cam.target = engine::render::RenderTarget::image(target);
  world.spawn(cam, engine::render::Camera3d{}, engine::render::Projection{},
              Transform::from_xyz(0, 0, 6), GlobalTransform{});
  const std::string page = "file://" + (std::filesystem::path(WEB_FIXTURES) / page_file).string();
  std::vector<Handle<Material>> materials;
  for (int i = 0; i < panels; ++i) {
    Material m;
    m.params = xr_stage::data::panel_params(1.6f, 0.9f);
    materials.push_back(world.resource_mut<Assets<Material>>().add(m));
    const auto mesh =
        world.resource_mut<Assets<engine::mesh::Mesh>>().add(engine::mesh::rectangle(1.6f, 0.9f));
    world.spawn(engine::mesh::Mesh3d{mesh}, engine::render::MeshMaterial3d<Material>{materials[i]},
                Transform::from_xyz((i - (panels - 1) / 2.0f) * 1.7f, 0, 0), GlobalTransform{},
                bp::WebviewSource{page}, bp::WebviewSize{1920, 1080});
  }
  // The revision of each page image last seen, to tell a new frame.
  std::vector<std::optional<std::uint64_t>> seen(panels);
  const auto all_new = [&] {
    std::vector<std::uint64_t> now;
    for (int i = 0; i < panels; ++i) {
      const auto* m = world.resource<Assets<Material>>().get(materials[i]);
      const auto* image = m ? world.resource<Assets<Image>>().get(m->page) : nullptr;
      if (!image || image->data.empty() || seen[i] == image->revision) return false;
      now.push_back(image->revision);
    }
    for (int i = 0; i < panels; ++i) seen[i] = now[i];
    return true;
  };
  auto last_start = Clock::now() - kRefresh;
  wake.notify();  // the first frame opens the views
  const auto one_frame = [&] {
    const auto limit = Clock::now() + std::chrono::seconds(10);
    for (;;) {
      if (!wake.wait_until(limit)) return false;
      std::this_thread::sleep_until(last_start + kRefresh);
      last_start = Clock::now();
      world.resource_mut<engine::app::FrameDemand>() = engine::app::FrameDemand{};
      app.update();
      if (all_new()) return true;
    }
  };
  for (int i = 0; i < 10; ++i) {
    if (!one_frame()) {
      state.SkipWithError("no page frames");
      return;
    }
  }
  std::int64_t frames = 0;
  const double own0 = bench_support::process_cpu_seconds();
  const WebCpu web0 = children_cpu();
  const auto start = Clock::now();
  for (auto _ : state) {
    if (!one_frame()) {
      state.SkipWithError("no page frames");
      break;
    }
    ++frames;
  }
  if (frames == 0) return;
  const double own = bench_support::process_cpu_seconds() - own0;
  const WebCpu web_end = children_cpu();
  const double web = web_end.total - web0.total;
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  const auto per_frame = [&](double cpu_seconds) { return cpu_seconds * 1e3 / frames; };
  state.counters["own_cpu_ms_per_frame"] = per_frame(own);
  state.counters["web_cpu_ms_per_frame"] = per_frame(web);
  state.counters["web_page_ms_per_frame"] = per_frame(web_end.page - web0.page);
  state.counters["web_raster_ms_per_frame"] = per_frame(web_end.raster - web0.raster);
  state.counters["web_compositor_ms_per_frame"] = per_frame(web_end.compositor - web0.compositor);
  state.counters["cores"] = (own + web) / seconds;
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}

BENCHMARK_CAPTURE(web_panels, whole_page, "animated.html")
    ->Arg(1)
    ->Arg(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3);
BENCHMARK_CAPTURE(web_panels, small_part, "moving_box.html")
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3);

}  // namespace

BENCHMARK_MAIN();
