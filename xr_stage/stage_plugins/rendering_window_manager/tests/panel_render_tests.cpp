#include <array>
#include <cmath>

#include <gtest/gtest.h>

#include "engine/mesh/mesh.h"
#include "engine/mesh/mesh_plugin.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/offscreen.h"
#include "engine/transform/transform.h"
#include "shared/common_kox/data/cli_args.h"
#include "shared/test_support/captured_stdout.h"
#include "shared/test_support/facility.h"
#include "xr_stage/data/app_state.h"
#include "xr_stage/data/app_triggers.h"
#include "xr_stage/data/gpu_panel_material.h"
#include "xr_stage/data/video_renderer_info.h"
#include "xr_stage/data/webview_rounded_panel_material.h"
#include "xr_stage/stage_plugins/rendering_window_manager/panel_geometry.h"
#include "xr_stage/stage_plugins/rendering_window_manager/rendering_window_manager.h"
#include "xr_stage/stage_plugins/web_window_manager/web_window_manager.h"
#include "xr_stage/testing/render_test_app.h"

namespace xr_stage::stage_plugins::rendering_window_manager {
namespace {

using engine::assets::Assets;
using engine::render::Color;
using engine::render::Image;
using engine::transform::GlobalTransform;
using engine::transform::Transform;
using Rgba = std::array<std::uint8_t, 4>;

constexpr std::uint32_t kSize = 160;

common_kox::data::RenderingWindow screen(std::uint32_t id) {
  common_kox::data::RenderingWindow w;
  w.id = id;
  w.width = 1920;
  w.height = 1080;
  return w;
}

// Four panels laid out by the window manager, drawn on lavapipe into an image.
class PanelRenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!xr_stage::testing::RenderTestApp::available())
      ORVELXR_FACILITY_SKIP() << "no Vulkan device";
    ASSERT_TRUE(render.ready());
    app.world().insert_resource(data::AppState{});
    app.add_plugins(RenderingWindowManagerPlugin{common_kox::data::CliArgs{}});
    const engine::render::Camera cam = render.camera_into(kSize, kSize);
    engine::render::PerspectiveProjection p;
    p.fov = 1.2f;
    projection = engine::render::Projection::perspective(p);
    camera = Transform::from_xyz(0, 0, 9);
    app.world().spawn(cam, engine::render::Camera3d{}, projection, camera, GlobalTransform{});
  }
  // Where a world point lands in the image.
  glm::vec2 pixel_of(glm::vec3 world) {
    return *engine::render::world_to_viewport(projection, camera.compute_matrix(), glm::vec2(kSize),
                                              world);
  }

  xr_stage::testing::RenderTestApp render;
  engine::app::App& app = render.app;
  engine::render::Projection projection;
  Transform camera;
};

TEST_F(PanelRenderTest, four_flat_and_curved_panels_show_where_their_geometry_says) {
  ::test_support::capture_stdout();
  app.world().trigger(
      data::ActivateFixedDisplaySetupTrigger{{screen(1), screen(2), screen(3), screen(4)}, {2, 2}});
  ::test_support::captured_stdout();
  app.update();  // apply the spawns; the zoom-out has framed the grid
  for (auto [e, t] :
       app.world().query<const Transform, engine::ecs::With<engine::render::Camera3d>>())
    camera = t;
  const std::array<Color, 4> colours = {Color::rgba(1, 0, 0), Color::rgba(0, 1, 0),
                                        Color::rgba(0, 0, 1), Color::rgba(1, 1, 0)};
  struct Shown {
    glm::vec3 centre;
    glm::vec3 edge;  // a point near the right edge, on the mesh surface
    Rgba colour;
  };
  std::vector<Shown> shown;
  auto& images = app.world().resource_mut<Assets<Image>>();
  auto& meshes = app.world().resource_mut<Assets<engine::mesh::Mesh>>();
  int k = 0;
  for (auto [e, t, info] : app.world().query<Transform, data::VideoRendererInfo>()) {
    // Stand in for the capture: fill the panel's image with its own colour.
    *images.get_mut(info.image) = Image::filled(4, 4, colours[k]);
    // Bend the lower two panels so both kinds are drawn.
    if (info.rendering_window.id >= 3) {
      info.curvature = 0.6f;
      *meshes.get_mut(info.mesh) = curved_panel_mesh(info.size.x, info.size.y, info.curvature);
    }
    const auto& mesh = *meshes.get(info.mesh);
    // The vertex at u = 0.875 of the middle row.
    const std::size_t columns = [&] {
      std::size_t n = 0;
      while (n + 1 < mesh.positions.size() && mesh.positions[n + 1].y == mesh.positions[0].y) ++n;
      return n;
    }();
    const std::size_t rows = mesh.positions.size() / (columns + 1) - 1;
    const glm::vec3 edge = mesh.positions[(rows / 2) * (columns + 1) + columns * 7 / 8];
    const auto c = colours[k];
    shown.push_back(
        {t.translation, t.transform_point(edge),
         Rgba{std::uint8_t(c.r * 255), std::uint8_t(c.g * 255), std::uint8_t(c.b * 255), 255}});
    ++k;
  }
  ASSERT_EQ(shown.size(), 4u);
  const auto img = render.draw();
  ASSERT_TRUE(img.has_value());
  const auto near = [&](glm::vec2 p, Rgba want) {
    const auto got = img->pixel(static_cast<std::uint32_t>(p.x), static_cast<std::uint32_t>(p.y));
    for (int i = 0; i < 3; ++i) {
      if (std::abs(int(got[i]) - int(want[i])) > 8) return false;
    }
    return true;
  };
  for (const auto& s : shown) {
    const auto centre = pixel_of(s.centre);
    const auto edge = pixel_of(s.edge);
    EXPECT_TRUE(near(centre, s.colour)) << centre.x << "," << centre.y;
    EXPECT_TRUE(near(edge, s.colour)) << edge.x << "," << edge.y;
  }
  // Outside the grid the view stays background.
  EXPECT_TRUE(near({1, 1}, Rgba{0, 0, 0, 255}));
  EXPECT_TRUE(near({kSize - 2.0f, kSize - 2.0f}, Rgba{0, 0, 0, 255}));
}

TEST_F(PanelRenderTest, a_web_panel_shows_its_page_with_rounded_corners) {
  app.add_plugins(stage_plugins::web_window_manager::WebWindowManagerPlugin{});
  auto& world = app.world();
  Image page;  // red | blue
  page.width = 2;
  page.height = 1;
  page.data = {255, 0, 0, 255, 0, 0, 255, 255};
  page.sampler.filter = engine::render::ImageSampler::Filter::Nearest;
  data::WebviewRoundedExtension material;
  material.params = data::panel_params(4, 2, 0.4f);
  material.page = world.resource_mut<Assets<Image>>().add(std::move(page));
  const auto handle = world.resource_mut<Assets<data::WebviewRoundedExtension>>().add(material);
  const auto mesh =
      world.resource_mut<Assets<engine::mesh::Mesh>>().add(engine::mesh::rectangle(4, 2));
  world.spawn(engine::mesh::Mesh3d{mesh},
              engine::render::MeshMaterial3d<data::WebviewRoundedExtension>{handle}, Transform{},
              GlobalTransform{});
  const auto img = render.draw();
  ASSERT_TRUE(img.has_value());
  const auto at = [&](glm::vec3 p) {
    const auto px = pixel_of(p);
    return img->pixel(static_cast<std::uint32_t>(px.x), static_cast<std::uint32_t>(px.y));
  };
  EXPECT_EQ(at({-1, 0, 0}), (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(at({1, 0, 0}), (Rgba{0, 0, 255, 255}));
  EXPECT_EQ(at({-1.5f, 0.6f, 0}), (Rgba{255, 0, 0, 255}));  // inside the rounding
  // In the cut corners and beside the panel, the background.
  EXPECT_EQ(at({-1.97f, 0.97f, 0}), (Rgba{0, 0, 0, 255}));
  EXPECT_EQ(at({1.97f, -0.97f, 0}), (Rgba{0, 0, 0, 255}));
  EXPECT_EQ(at({-2.6f, 0, 0}), (Rgba{0, 0, 0, 255}));
}

}  // namespace
}  // namespace xr_stage::stage_plugins::rendering_window_manager
