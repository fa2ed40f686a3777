// A web panel with a real page, drawn on lavapipe: the engine library renders the page offscreen
// and the panel shows it through its rounded material.

#include <chrono>
#include <filesystem>
#include <optional>

#include <gtest/gtest.h>

#include "engine/mesh/mesh.h"
#include "engine/mesh/mesh_plugin.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/offscreen.h"
#include "engine/transform/transform.h"
#include "shared/test_support/eventually.h"
#include "shared/test_support/facility.h"
#include "shared/test_support/scoped_env.h"
#include "shared/test_support/temp_folder.h"
#include "xr_stage/data/webview_rounded_panel_material.h"
#include "xr_stage/stage_plugins/browser_panel/browser_panel.h"
#include "xr_stage/testing/render_test_app.h"

namespace xr_stage::stage_plugins::browser_panel {
namespace {

using engine::assets::Assets;
using engine::render::Image;
using engine::transform::GlobalTransform;
using engine::transform::Transform;
using Rgba = std::array<std::uint8_t, 4>;

// A stage app drawing on lavapipe with the web engine library, whose data goes to a folder of
// the test's own.
class BrowserPanelRender : public ::testing::Test {
 protected:
  void SetUp() override {
#ifndef WEB_ENGINE_FOLDER
    GTEST_SKIP() << "the web engine library is not built";
#else
    if (!xr_stage::testing::RenderTestApp::available())
      ORVELXR_FACILITY_SKIP() << "no Vulkan device";
    render.emplace(xr_stage::testing::RenderTestApp::kRealTime);
    ASSERT_TRUE(render->ready());
    render->app.add_plugins(data::WebviewRoundedMaterialPlugin{});
    BrowserPanelPlugin browser;
    browser.runtime_folder = WEB_ENGINE_FOLDER;
    render->app.add_plugins(std::move(browser));
#endif
  }

  test_support::TempFolder home;
  test_support::ScopedEnv data{"XDG_DATA_HOME", (home.path() / "data").string()};
  test_support::ScopedEnv cache{"XDG_CACHE_HOME", (home.path() / "cache").string()};
  std::optional<xr_stage::testing::RenderTestApp> render;
};

TEST_F(BrowserPanelRender, a_web_panel_shows_its_page_through_the_rounded_material) {
#ifdef WEB_ENGINE_FOLDER
  constexpr std::uint32_t kWide = 480;
  constexpr std::uint32_t kHigh = 270;
  auto& app = render->app;
  auto& world = app.world();
  const engine::render::Camera cam = render->camera_into(kWide, kHigh);
  engine::render::PerspectiveProjection p;
  p.fov = 0.9f;
  p.aspect_ratio = static_cast<float>(kWide) / kHigh;
  world.spawn(cam, engine::render::Camera3d{}, engine::render::Projection::perspective(p),
              Transform::from_xyz(0, 0, 4), GlobalTransform{});

  data::WebviewRoundedExtension material;
  material.params = data::panel_params(3.2f, 1.8f, 0.15f);
  const auto handle = world.resource_mut<Assets<data::WebviewRoundedExtension> >().add(material);
  const auto mesh =
      world.resource_mut<Assets<engine::mesh::Mesh> >().add(engine::mesh::rectangle(3.2f, 1.8f));
  const std::string page = "file://" + (std::filesystem::path(WEB_FIXTURES) / "page.html").string();
  world.spawn(engine::mesh::Mesh3d{mesh},
              engine::render::MeshMaterial3d<data::WebviewRoundedExtension>{handle}, Transform{},
              GlobalTransform{}, WebviewSource{page}, WebviewSize{640, 360});

  const auto centre_red = [&] {
    app.update();
    const auto* m = world.resource<Assets<data::WebviewRoundedExtension> >().get(handle);
    const auto* image = m ? world.resource<Assets<Image> >().get(m->page) : nullptr;
    if (!image || image->data.empty()) return false;
    const std::size_t at = (std::size_t{180} * image->width + 320) * 4;
    return image->data[at + 2] == 255 && image->data[at + 1] == 0;  // B, G, R
  };
  ASSERT_TRUE(test_support::eventually(centre_red, std::chrono::seconds(30)));
  const auto shot = render->draw("browser_panel_web_page.png");
  ASSERT_TRUE(shot.has_value());
  EXPECT_EQ(shot->pixel(kWide / 2, kHigh / 2), (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(shot->pixel(2, 2), (Rgba{0, 0, 0, 255}));  // beside the panel
#endif
}

TEST_F(BrowserPanelRender, a_page_that_changes_a_small_part_shows_it_exactly_in_the_panel_texture) {
#ifdef WEB_ENGINE_FOLDER
  auto& app = render->app;
  auto& world = app.world();
  world.spawn(render->camera_into(320, 180), engine::render::Camera3d{},
              engine::render::Projection{}, Transform::from_xyz(0, 0, 3), GlobalTransform{});
  const auto handle = world.resource_mut<Assets<data::WebviewRoundedExtension> >().add(
      {data::panel_params(3.2f, 2.0f), {}});
  const auto mesh =
      world.resource_mut<Assets<engine::mesh::Mesh> >().add(engine::mesh::rectangle(3.2f, 2.0f));
  // Blue, with a 10 × 10 box at (37, 21) that turns from red to green a few frames in.
  const std::string page =
      "file://" + (std::filesystem::path(WEB_FIXTURES) / "region.html").string() + "#by-itself";
  world.spawn(engine::mesh::Mesh3d{mesh},
              engine::render::MeshMaterial3d<data::WebviewRoundedExtension>{handle}, Transform{},
              GlobalTransform{}, WebviewSource{page}, WebviewSize{320, 200});
  const auto page_image = [&]() -> const Image* {
    const auto* m = world.resource<Assets<data::WebviewRoundedExtension> >().get(handle);
    return m ? world.resource<Assets<Image> >().get(m->page) : nullptr;
  };
  const auto bgr_at = [](const Image& image, std::uint32_t x, std::uint32_t y) {
    const std::size_t at = (std::size_t{y} * image.width + x) * 4;
    return Rgba{image.data[at], image.data[at + 1], image.data[at + 2], image.data[at + 3]};
  };
  ASSERT_TRUE(test_support::eventually(
      [&] {
        app.update();
        const Image* image = page_image();
        return image && !image->data.empty() && bgr_at(*image, 40, 25) == Rgba{0, 255, 0, 255} &&
               bgr_at(*image, 0, 0) == Rgba{255, 0, 0, 255};
      },
      std::chrono::seconds(30)));
  EXPECT_FALSE(page_image()->changed.empty()) << "the box came as a part of the page";
  ASSERT_TRUE(render->draw("browser_panel_small_part.png").has_value());
  const auto texture = engine::render::read_image(
      app, world.resource<Assets<data::WebviewRoundedExtension> >().get(handle)->page);
  ASSERT_TRUE(texture.has_value()) << texture.error().text;
  EXPECT_TRUE(texture->data == page_image()->data) << "the panel texture differs from the page";
#endif
}

}  // namespace
}  // namespace xr_stage::stage_plugins::browser_panel
