// A web-app window beside a monitor panel, drawn on lavapipe with the fake browser engine: the
// page's first frame fills the surface, the hovered bar is grown above it and its buttons show
// in front of it.

#include <array>
#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>

#include "engine/picking/events.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/offscreen.h"
#include "engine/transform/transform.h"
#include "platform/fake/fake_browser_engine.h"
#include "shared/common_kox/data/cli_args.h"
#include "shared/test_support/captured_stdout.h"
#include "shared/test_support/facility.h"
#include "xr_stage/data/app_state.h"
#include "xr_stage/data/app_triggers.h"
#include "xr_stage/data/video_renderer_info.h"
#include "xr_stage/stage_plugins/browser_panel/browser_panel.h"
#include "xr_stage/stage_plugins/rendering_window_manager/rendering_window_manager.h"
#include "xr_stage/stage_plugins/web_window_manager/web_window_manager.h"
#include "xr_stage/testing/render_test_app.h"

namespace xr_stage::stage_plugins::web_window_manager {
namespace {

using engine::assets::Assets;
using engine::ecs::Entity;
using engine::render::Color;
using engine::transform::GlobalTransform;
using engine::transform::Transform;
using Rgba = std::array<std::uint8_t, 4>;

constexpr std::uint32_t kWidth = 960;
constexpr std::uint32_t kHeight = 540;

TEST(WebWindowRender, a_launched_window_stands_beside_a_monitor_with_its_bar_grown) {
  if (!xr_stage::testing::RenderTestApp::available()) ORVELXR_FACILITY_SKIP() << "no Vulkan device";
  xr_stage::testing::RenderTestApp render;
  ASSERT_TRUE(render.ready());
  auto& app = render.app;
  auto& world = app.world();
  world.insert_resource(data::AppState{});
  world.insert_resource(data::WindowHandleDragState{});
  app.add_plugins(
      rendering_window_manager::RenderingWindowManagerPlugin{common_kox::data::CliArgs{}},
      WebWindowManagerPlugin{});
  browser_panel::BrowserPanelPlugin browser;
  browser.engine = std::make_shared<platform::FakeBrowserEngine>();
  app.add_plugins(std::move(browser));

  const engine::render::Camera cam = render.camera_into(kWidth, kHeight);
  engine::render::PerspectiveProjection p;
  p.fov = 1.2f;
  p.aspect_ratio = static_cast<float>(kWidth) / kHeight;
  const auto projection = engine::render::Projection::perspective(p);
  const Transform camera = Transform::from_xyz(0, 0, 5);
  world.spawn(cam, engine::render::Camera3d{}, projection, camera, GlobalTransform{});

  common_kox::data::RenderingWindow window;
  window.id = 1;
  window.name = "Desktop";
  window.width = 1920;
  window.height = 1080;
  ::test_support::capture_stdout();
  world.trigger(data::ActivateMonitorTrigger{{window}});
  ::test_support::captured_stdout();
  Entity panel;
  for (auto [e, info] : world.query<const data::VideoRendererInfo>()) panel = e;
  auto& images = world.resource_mut<Assets<engine::render::Image>>();
  *images.get_mut(world.get<data::VideoRendererInfo>(panel)->image) =
      engine::render::Image::filled(4, 4, Color::rgba(0, 0.6f, 0));

  world.trigger(data::LaunchWebAppTrigger{
      {.id = "mail", .title = "Mail", .url = "https://mail.example/", .icon_label = "M"}});
  world.flush();
  Entity root;
  for (auto [e, r] : world.query<const WebWindowRoot>()) root = e;
  const auto web = *world.get<WebWindowRoot>(root);
  world.trigger_targets(engine::picking::Pointer<engine::picking::Over>{}, web.chrome_bar);
  for (int i = 0; i < 20; ++i) app.update();  // 1 s: fully grown, the page's first frame shown
  ASSERT_EQ(world.get<WebChromeBar>(web.chrome_bar)->expansion, 1.0f);
  const auto img = render.draw("web_window_beside_monitor.png");
  ASSERT_TRUE(img.has_value());

  const auto pixel_of = [&](glm::vec3 at) {
    const auto px = *engine::render::world_to_viewport(projection, camera.compute_matrix(),
                                                       glm::vec2(kWidth, kHeight), at);
    return img->pixel(static_cast<std::uint32_t>(px.x), static_cast<std::uint32_t>(px.y));
  };
  const auto near = [](Rgba got, Rgba want) {
    for (int i = 0; i < 3; ++i) {
      if (std::abs(int(got[i]) - int(want[i])) > 12) return false;
    }
    return true;
  };
  const glm::vec3 surface = world.get<GlobalTransform>(web.surface)->translation();
  const glm::vec3 monitor = world.get<GlobalTransform>(panel)->translation();
  EXPECT_GT(std::abs(surface.x - monitor.x), web.width * 0.9f);      // beside, not over it
  EXPECT_TRUE(near(pixel_of(surface), (Rgba{224, 224, 224, 255})));  // the page's first frame
  EXPECT_TRUE(near(pixel_of(monitor), (Rgba{0, 153, 0, 255})));
  const auto& bar = *world.get<GlobalTransform>(web.chrome_bar);
  EXPECT_TRUE(near(pixel_of(bar.transform_point({-web.width * 0.25f, 0, 0.001f})),
                   (Rgba{41, 51, 71, 255})));
  // The curvature button shows on the bar (purple round its arc icon), in front of the bar.
  for (const Entity child : world.children_of(web.chrome_bar)) {
    const auto* button = world.get<WebChromeButton>(child);
    if (!button || button->kind != ChromeButtonKind::Curvature) continue;
    EXPECT_TRUE(near(pixel_of(world.get<GlobalTransform>(child)->translation()),
                     (Rgba{146, 88, 231, 255})));
  }
}

}  // namespace
}  // namespace xr_stage::stage_plugins::web_window_manager
