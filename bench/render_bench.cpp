// 16 textured 1920 × 1080 panels whose images change every frame, drawn offscreen into a
// 1920 × 1080 target. Per frame, CPU time split into: update (writing the new pixels into the
// image assets), upload (staging them and recording the copies), draw (gathering and recording
// the passes), submit, and the wait for the GPU (lavapipe renders on the CPU too).

#include <chrono>
#include <cstring>

#include <benchmark/benchmark.h>

#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/offscreen.h"
#include "engine/render/render_plugin.h"
#include "engine/transform/transform.h"

namespace {

using namespace engine;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t panel_w = 1920, panel_h = 1080;
constexpr int panels = 16;

void BM_SixteenPanelsUpdatedEachFrame(benchmark::State& state) {
  if (!render::vulkan_device_available()) {
    state.SkipWithError("no Vulkan device");
    return;
  }
  app::App app;
  app.add_plugins(transform::TransformPlugin{}, render::RenderPlugin{});
  auto& world = app.world();
  auto& images = world.resource_mut<assets::Assets<render::Image>>();
  auto& meshes = world.resource_mut<assets::Assets<mesh::Mesh>>();
  auto& materials = world.resource_mut<assets::Assets<render::StandardMaterial>>();
  std::vector<assets::Handle<render::Image>> textures;
  const auto quad = meshes.add(mesh::rectangle(1.6f, 0.9f));
  for (int i = 0; i < panels; ++i) {
    render::Image img = render::Image::filled(panel_w, panel_h, render::Color::white());
    textures.push_back(images.add(std::move(img)));
    render::StandardMaterial m;
    m.base_color_texture = textures.back();
    m.unlit = true;
    const float x = static_cast<float>(i % 4) * 1.7f - 2.55f;
    const float y = static_cast<float>(i / 4) * 1.0f - 1.5f;
    world.spawn(mesh::Mesh3d{quad},
                render::MeshMaterial3d<render::StandardMaterial>{materials.add(m)},
                transform::Transform::from_xyz(x, y, 0), transform::GlobalTransform{});
  }
  render::Camera cam;
  cam.target = render::RenderTarget::image(render::add_target_image(app, 1920, 1080));
  world.spawn(cam, render::Camera3d{}, render::Projection{},
              transform::Transform::from_xyz(0, 0, 6), transform::GlobalTransform{});
  render::update_until_drawn(app);
  auto renderer = world.resource<render::RenderDevice>().renderer;

  double update = 0, upload = 0, draw = 0, submit = 0, wait = 0;
  std::uint8_t value = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    ++value;
    auto& imgs = world.resource_mut<assets::Assets<render::Image>>();
    for (const auto& t : textures) {
      auto& data = imgs.get_mut(t)->data;
      std::memset(data.data(), value, data.size());
    }
    update += std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    app.update();
    const auto& f = renderer->last_frame_timings();
    upload += std::chrono::duration<double, std::milli>(f.upload).count();
    draw += std::chrono::duration<double, std::milli>(f.draw).count();
    submit += std::chrono::duration<double, std::milli>(f.submit).count();
    wait += std::chrono::duration<double, std::milli>(f.wait).count();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["update_ms"] = update / n;
  state.counters["upload_ms"] = upload / n;
  state.counters["draw_ms"] = draw / n;
  state.counters["submit_ms"] = submit / n;
  state.counters["gpu_wait_ms"] = wait / n;
}
BENCHMARK(BM_SixteenPanelsUpdatedEachFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
