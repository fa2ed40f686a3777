#include <array>
#include <chrono>
#include <cstdlib>

#include <gtest/gtest.h>

#include "engine/picking/events.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/offscreen.h"
#include "engine/transform/transform.h"
#include "shared/common_kox/data/cli_args.h"
#include "shared/test_support/captured_stdout.h"
#include "shared/test_support/facility.h"
#include "xr_stage/data/app_state.h"
#include "xr_stage/data/app_triggers.h"
#include "xr_stage/data/video_renderer_info.h"
#include "xr_stage/stage_plugins/rendering_window_manager/chrome_bar.h"
#include "xr_stage/stage_plugins/rendering_window_manager/rendering_window_manager.h"
#include "xr_stage/testing/render_test_app.h"

namespace xr_stage::stage_plugins::rendering_window_manager {
namespace {

using engine::assets::Assets;
using engine::ecs::Entity;
using engine::render::Color;
using engine::transform::GlobalTransform;
using engine::transform::Transform;
using Rgba = std::array<std::uint8_t, 4>;

constexpr std::uint32_t kWidth = 320;
constexpr std::uint32_t kHeight = 240;

// A panel with its grown chrome bar, drawn on lavapipe: the bar sits above the panel on screen,
// its close button shows red at the right end and the title's text is drawn on it.
TEST(ChromeBarRender, the_grown_bar_shows_above_its_panel_with_its_button_and_title) {
  if (!xr_stage::testing::RenderTestApp::available()) ORVELXR_FACILITY_SKIP() << "no Vulkan device";
  xr_stage::testing::RenderTestApp render;
  ASSERT_TRUE(render.ready());
  auto& app = render.app;
  app.world().insert_resource(data::AppState{});
  app.add_plugins(RenderingWindowManagerPlugin{common_kox::data::CliArgs{}});
  const engine::render::Camera cam = render.camera_into(kWidth, kHeight);
  engine::render::PerspectiveProjection p;
  p.fov = 0.9f;
  const auto projection = engine::render::Projection::perspective(p);
  const Transform camera = Transform::from_xyz(0, 0, 5);
  app.world().spawn(cam, engine::render::Camera3d{}, projection, camera, GlobalTransform{});

  common_kox::data::RenderingWindow window;
  window.id = 1;
  window.name = "WWWWWWWW";
  window.width = 1920;
  window.height = 1080;
  ::test_support::capture_stdout();
  app.world().trigger(data::ActivateMonitorTrigger{{window}});
  ::test_support::captured_stdout();
  Entity bar, close, title;
  for (auto [e, b] : app.world().query<const RenderingChromeBar>()) bar = e;
  for (const Entity child : app.world().children_of(bar)) {
    if (const auto* b = app.world().get<RenderingChromeButton>(child); b && b->is_close)
      close = child;
    if (app.world().has<RenderingChromeTitleText>(child)) title = child;
  }
  const Entity panel = app.world().get<RenderingChromeBar>(bar)->panel;
  auto& images = app.world().resource_mut<Assets<engine::render::Image>>();
  *images.get_mut(app.world().get<data::VideoRendererInfo>(panel)->image) =
      engine::render::Image::filled(4, 4, Color::rgba(0, 0.6f, 0));
  app.world().trigger_targets(engine::picking::Pointer<engine::picking::Over>{}, bar);
  for (int i = 0; i < 20; ++i) app.update();  // 1 s: fully grown
  ASSERT_EQ(app.world().get<RenderingChromeBar>(bar)->expansion, 1.0f);
  const auto img = render.draw("chrome_bar_grown.png");
  ASSERT_TRUE(img.has_value());

  const auto to_pixel = [&](glm::vec3 world) {
    return *engine::render::world_to_viewport(projection, camera.compute_matrix(),
                                              glm::vec2(kWidth, kHeight), world);
  };
  const auto pixel_of = [&](glm::vec3 world) {
    const auto p = to_pixel(world);
    return img->pixel(static_cast<std::uint32_t>(p.x), static_cast<std::uint32_t>(p.y));
  };
  const auto near = [](Rgba got, Rgba want) {
    for (int i = 0; i < 3; ++i) {
      if (std::abs(int(got[i]) - int(want[i])) > 12) return false;
    }
    return true;
  };
  // How many pixels of the box between two world points pass `test`.
  const auto count_in = [&](glm::vec3 from, glm::vec3 to, auto test) {
    const auto a = to_pixel(from);
    const auto b = to_pixel(to);
    int n = 0;
    for (auto y = static_cast<std::uint32_t>(std::min(a.y, b.y));
         y <= static_cast<std::uint32_t>(std::max(a.y, b.y)); ++y) {
      for (auto x = static_cast<std::uint32_t>(std::min(a.x, b.x));
           x <= static_cast<std::uint32_t>(std::max(a.x, b.x)); ++x) {
        n += test(img->pixel(x, y)) ? 1 : 0;
      }
    }
    return n;
  };
  const auto& info = *app.world().get<data::VideoRendererInfo>(panel);
  const auto& bar_global = *app.world().get<GlobalTransform>(bar);
  const glm::vec3 bar_centre = bar_global.translation();
  const glm::vec3 panel_centre = app.world().get<GlobalTransform>(panel)->translation();
  EXPECT_GT(bar_centre.y, panel_centre.y + info.size.y / 2);  // above the panel in the world
  const Rgba hover{41, 51, 71, 255};                          // (0.16, 0.2, 0.28) at alpha 0.98
  const Rgba red{235, 56, 71, 255};                           // (0.92, 0.22, 0.28) at alpha 0.98
  const Rgba green{0, 153, 0, 255};
  EXPECT_TRUE(near(pixel_of(panel_centre), green));
  EXPECT_TRUE(near(pixel_of(bar_global.transform_point({-info.size.x * 0.3f, 0, 0})), hover));
  // The close button is red around its white cross; the title is light text on the bar.
  const glm::vec3 button = app.world().get<GlobalTransform>(close)->translation();
  const glm::vec3 reach(0.06f, 0.06f, 0);
  EXPECT_GT(count_in(button - reach, button + reach, [&](Rgba p) { return near(p, red); }), 3);
  const glm::vec3 t = app.world().get<GlobalTransform>(title)->translation();
  const auto light = [](Rgba p) { return p[0] > 150 && p[2] > 150; };
  EXPECT_GT(count_in(t - glm::vec3(0.3f, 0.04f, 0), t + glm::vec3(0.3f, 0.04f, 0), light), 3);
  // Where the bar has no title, nothing light is drawn.
  const glm::vec3 plain = bar_global.transform_point({-info.size.x * 0.3f, 0, 0});
  EXPECT_EQ(count_in(plain - glm::vec3(0.05f, 0.02f, 0), plain + glm::vec3(0.05f, 0.02f, 0), light),
            0);
}

}  // namespace
}  // namespace xr_stage::stage_plugins::rendering_window_manager
