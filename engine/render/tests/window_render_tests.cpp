#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "engine/input/input_plugin.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/offscreen.h"
#include "engine/render/render_plugin.h"
#include "engine/render/renderer_state.h"
#include "engine/transform/transform.h"
#include "engine/window/glfw_backend.h"
#include "engine/window/window_plugin.h"
#include "shared/test_support/facility.h"
#include "shared/test_support/xvfb_server.h"

namespace engine::render {
namespace {

using transform::GlobalTransform;
using transform::Transform;
using P = std::array<std::uint8_t, 4>;

// Frames until `done` holds; the X server and presentation answer asynchronously (at most ~5 s).
template <class F>
bool update_until(app::App& app, F&& done) {
  for (int i = 0; i < 250; ++i) {
    app.update();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

TEST(WindowRendering, presents_to_a_window_follows_it_to_full_screen_and_lets_it_close) {
  if (!vulkan_device_available()) ORVELXR_FACILITY_SKIP() << "no Vulkan device on this machine";
  auto xvfb = test_support::XvfbServer::start("1280x720x24");
  ASSERT_TRUE(xvfb) << "Xvfb did not start";
  test_support::DisplayEnvironment display_environment(*xvfb);
  auto backend = window::GlfwWindowBackend::create();
  ASSERT_TRUE(backend) << backend.error().text;

  window::WindowPlugin windows;
  std::shared_ptr<window::WindowBackend> shared = *backend;
  windows.backend = [shared] { return shared; };
  windows.primary_window = window::Window{};
  windows.primary_window->resolution = window::WindowResolution(320.0f, 240.0f);
  windows.exit_condition = window::ExitCondition::DontExit;
  GpuSettings gpu;
  gpu.validation = true;
  app::App app;
  app.add_plugins(input::InputPlugin{}, std::move(windows), transform::TransformPlugin{},
                  RenderPlugin{gpu});
  auto renderer = app.world().resource<RenderDevice>().renderer;
  ASSERT_TRUE(renderer->gpu().has_swapchain());

  StandardMaterial blue;
  blue.base_color = Color::rgba(0, 0, 1);
  blue.unlit = true;
  app.world().spawn(mesh::Mesh3d{app.world().resource_mut<assets::Assets<mesh::Mesh>>().add(
                        mesh::rectangle(1, 1))},
                    MeshMaterial3d<StandardMaterial>{
                        app.world().resource_mut<assets::Assets<StandardMaterial>>().add(blue)},
                    Transform{}, GlobalTransform{});
  Camera cam;  // the primary window is the default target
  cam.clear_color = ClearColorConfig::custom(Color::rgba(1, 0, 0));
  app.world().spawn(cam, Camera3d{},
                    Projection::orthographic({.pixel_scale = false, .fixed_height = 2}),
                    Transform::from_xyz(0, 0, 5), GlobalTransform{});

  const auto window =
      app.world().query<const window::Window, ecs::With<window::PrimaryWindow>>().single();
  ASSERT_TRUE(window);
  const ecs::Entity win = std::get<0>(*window);
  tl::expected<ImageData, RenderError> shot = tl::unexpected(RenderError{});
  ASSERT_TRUE(update_until(app, [&] {
    shot = renderer->read_window(win);
    return shot && shot->pixel(160, 120) == P{0, 0, 255, 255};
  })) << (shot ? "the quad never showed" : shot.error().text);
  EXPECT_EQ(shot->width, 320u);
  EXPECT_EQ(shot->pixel(5, 5), (P{255, 0, 0, 255}));
  // The quad is one unit of a view two units high: half the window's height, centred.
  EXPECT_EQ(shot->pixel(160, 60 + 2), (P{0, 0, 255, 255}));
  EXPECT_EQ(shot->pixel(160, 60 - 2), (P{255, 0, 0, 255}));

  // Borderless full screen: the swapchain follows the new size.
  app.world().get_mut<window::Window>(win)->mode =
      window::WindowMode::borderless_fullscreen(window::MonitorSelection::primary());
  ASSERT_TRUE(update_until(app, [&] {
    shot = renderer->read_window(win);
    return shot && shot->width == 1280 && shot->height == 720 &&
           shot->pixel(640, 360) == P{0, 0, 255, 255};
  }));
  EXPECT_EQ(shot->pixel(5, 5), (P{255, 0, 0, 255}));

  // Closing the window drops its swapchain; later frames draw nothing and fail nothing.
  app.world().despawn(win);
  app.update();
  app.update();
  EXPECT_FALSE(renderer->read_window(win));
  for (const auto& m : renderer->gpu().validation_messages()) ADD_FAILURE() << m;
}

// Each image of a window keeps what was last drawn into it, so it is drawn again where the frames
// since then changed: one part, the union of several, or all of it where a change anywhere,
// a first draw or a draw too long ago leaves it unknown.
TEST(WindowImageAges, an_image_is_drawn_where_the_frames_since_its_last_draw_changed) {
  Swapchain sc;
  sc.images.resize(3);
  sc.extent = {100, 100};
  const auto at = [](std::int32_t x, std::int32_t y) { return VkRect2D{{x, y}, {10, 10}}; };
  const auto draw = [&](std::uint32_t image, std::optional<VkRect2D> change) {
    sc.image_index = image;
    return area_to_draw(sc, change);
  };
  const auto same = [](std::optional<VkRect2D> got, std::optional<VkRect2D> want) {
    if (!got || !want) return !got && !want;
    return got->offset.x == want->offset.x && got->offset.y == want->offset.y &&
           got->extent.width == want->extent.width && got->extent.height == want->extent.height;
  };
  EXPECT_FALSE(draw(0, at(0, 0)));  // never drawn: whole
  EXPECT_TRUE(same(draw(0, at(20, 20)), at(20, 20)));
  EXPECT_FALSE(draw(1, at(40, 40)));  // its first draw
  // Image 0 was drawn two draws ago: both changes since.
  EXPECT_TRUE(same(draw(0, at(60, 0)), VkRect2D{{40, 0}, {30, 50}}));
  EXPECT_TRUE(same(draw(1, at(0, 60)), VkRect2D{{0, 0}, {70, 70}}));
  EXPECT_FALSE(draw(1, std::nullopt));  // a change anywhere
  EXPECT_FALSE(draw(0, at(0, 0)));      // the change anywhere lies between
  EXPECT_TRUE(same(draw(0, at(5, 5)), at(5, 5)));
  // Most of the window changed: drawn whole, which costs about the same.
  EXPECT_FALSE(draw(0, VkRect2D{{0, 0}, {90, 90}}));
  // Longer ago than the draws remembered: whole.
  sc.image_index = 2;
  (void)area_to_draw(sc, at(0, 0));
  for (int i = 0; i < 10; ++i) (void)draw(0, at(0, 0));
  EXPECT_FALSE(draw(2, at(0, 0)));
}

}  // namespace
}  // namespace engine::render
