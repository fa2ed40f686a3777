#include <cmath>
#include <numbers>
#include <string>

#include <gtest/gtest.h>

#include "shared/test_support/log_capture.h"
#include "xr_stage/data/input_controllable_entity.h"
#include "xr_stage/data/video_renderer_info.h"
#include "xr_stage/data/webview_rounded_panel_material.h"
#include "xr_stage/stage_plugins/rendering_window_manager/chrome_bar.h"
#include "xr_stage/stage_plugins/web_window_manager/tests/web_window_test_app.h"

namespace xr_stage::stage_plugins::web_window_manager {
namespace {

using engine::ecs::Entity;
using engine::render::Visibility;
using engine::transform::Transform;
using testing::WebWindowTest;
using Material = engine::render::MeshMaterial3d<engine::render::StandardMaterial>;
constexpr const char* kLogger = "xr_stage::stage_plugins::web_window_manager";

TEST(WebWindowSize, comes_from_the_first_usable_source) {
  const float nan = std::nanf("");
  struct Case {
    const char* name;
    WindowSizeSources sources;
    glm::vec2 size;
  };
  const Case cases[] = {
      {"last panel wins over web windows",
       {glm::vec2(4, 2), glm::vec2(3, 3), 90, glm::vec2(100, 100)},
       {4, 2}},
      {"first web window without panels",
       {std::nullopt, glm::vec2(3, 1), 90, std::nullopt},
       {3, 1}},
      {"field of view with the first monitor's aspect",
       {std::nullopt, std::nullopt, 90, glm::vec2(2560, 1440)},
       {12, 6.75f}},
      {"field of view with 1920 x 1080 without monitors",
       {std::nullopt, std::nullopt, 90, std::nullopt},
       {12, 6.75f}},
      {"a portrait monitor keeps its height as the long side",
       {std::nullopt, std::nullopt, 30, glm::vec2(1080, 1920)},
       {2.25f, 4}},
      {"a panel of no size counts as absent",
       {glm::vec2(0, 0), glm::vec2(nan, 1), 90, glm::vec2(0, 1440)},
       {12, 6.75f}},
  };
  for (const auto& c : cases) {
    const glm::vec2 got = choose_web_window_size(c.sources);
    EXPECT_NEAR(got.x, c.size.x, 1e-4) << c.name;
    EXPECT_NEAR(got.y, c.size.y, 1e-4) << c.name;
  }
}

TEST(WebWindowSize, browser_pixels_keep_the_aspect_within_bounds) {
  struct Case {
    glm::vec2 size;
    float height;
  };
  const Case cases[] = {
      {{16, 9}, 1080},     {{3, 1}, 640},
      {{100, 1}, 100},  // very wide: at least 100
      {{1, 40}, 4096},  // very tall: at most 4096
      {{0, 0}, 100},       {{std::nanf(""), 1}, 100},
      {{1, 0.0003f}, 100}, {{1920, 1081}, 1081},  // rounded half away from zero: 1081.0
  };
  for (const auto& c : cases) {
    const glm::vec2 px = browser_pixel_size(c.size);
    EXPECT_EQ(px.x, 1920.0f);
    EXPECT_EQ(px.y, c.height) << c.size.x << " x " << c.size.y;
  }
}

TEST(ChromeChildTransform, stands_on_the_window_arc_facing_outwards) {
  const glm::vec3 rest(-0.5f, 0, 0.01f);
  const Transform flat = chrome_child_transform(rest, 2.0f, 0.0009f);
  EXPECT_EQ(flat.translation, rest);
  EXPECT_EQ(flat.rotation, glm::quat(1, 0, 0, 0));

  const float c = 0.5f;
  const Transform bent = chrome_child_transform(rest, 2.0f, c);
  const float theta = std::numbers::pi_v<float> * c;
  const float r = 2.0f / theta;
  const float a = theta * (0.25f - 0.5f);
  EXPECT_NEAR(bent.translation.x, (r - 0.01f) * std::sin(a), 1e-5);
  EXPECT_NEAR(bent.translation.z, r * (1 - std::cos(a)) + 0.01f * std::cos(a), 1e-5);
  const glm::vec3 facing = bent.rotation * glm::vec3(0, 0, 1);
  EXPECT_NEAR(facing.x, -std::sin(a), 1e-5);  // along the arc's normal (-sin a, 0, cos a)
  EXPECT_NEAR(facing.z, std::cos(a), 1e-5);
}

TEST_F(WebWindowTest, a_launch_builds_the_whole_window_collapsed) {
  test_support::LogCapture logs;
  add_camera();
  const auto w = launch(web_app("Mail", "https://mail.example/"));
  EXPECT_TRUE(logs.has(kLogger, "info|Launching 3D Web App: Mail (https://mail.example/)"));

  const auto& root = root_of(w);
  // No panels and the default 25 degrees: 1920 x 1080 gives 3.333 x 1.875.
  EXPECT_NEAR(root.width, 25 * 0.13333334f, 1e-5);
  EXPECT_NEAR(root.height, 25 * 0.13333334f * 1080 / 1920, 1e-5);
  EXPECT_EQ(root.current_title, "Mail");
  EXPECT_EQ(root.current_url, "https://mail.example/");
  EXPECT_EQ(root.app.id, "mail");
  EXPECT_TRUE(world().has<data::InputControllableEntity>(w.root));

  EXPECT_EQ(world().get<browser_panel::WebviewSource>(w.surface)->url, "https://mail.example/");
  EXPECT_EQ(world().get<browser_panel::WebviewSize>(w.surface)->height, 1080u);
  EXPECT_EQ(world().get<WebviewWindowSurface>(w.surface)->root, w.root);
  EXPECT_EQ(world().get<WebWindowBorder>(w.border)->surface, w.surface);
  EXPECT_EQ(visibility(w.border), Visibility::Hidden);
  const auto children = world().children_of(w.root);
  EXPECT_EQ(std::vector<Entity>(children.begin(), children.end()),
            (std::vector<Entity>{w.border, w.surface, w.bar}));

  // Bar children in order: notch, four buttons, title, Close.
  const auto bar_children = world().children_of(w.bar);
  ASSERT_EQ(bar_children.size(), 7u);
  EXPECT_EQ(bar_children[0], w.notch);
  EXPECT_EQ(bar_children[5], w.title);
  ASSERT_EQ(w.buttons.size(), 5u);
  const ChromeButtonKind kinds[] = {ChromeButtonKind::Back, ChromeButtonKind::Forward,
                                    ChromeButtonKind::Reload, ChromeButtonKind::Curvature,
                                    ChromeButtonKind::Close};
  const float n = root.width / 1.28f;
  for (std::size_t i = 0; i < 5; ++i) {
    const auto* b = world().get<WebChromeButton>(w.buttons[i]);
    EXPECT_EQ(b->kind, kinds[i]);
    EXPECT_EQ(b->surface, w.surface);
    EXPECT_EQ(visibility(w.buttons[i]), Visibility::Hidden);
    EXPECT_EQ(world().get<Transform>(w.buttons[i])->scale, glm::vec3(0));
    EXPECT_EQ(world().children_of(w.buttons[i]).size(), 1u);  // its icon
  }
  EXPECT_NEAR(world().get<ChromeBarChild>(w.buttons[3])->rest_position.x,
              -root.width / 2 + 0.235f * n, 1e-5);
  EXPECT_NEAR(world().get<ChromeBarChild>(w.buttons[4])->rest_position.x,
              root.width / 2 - 0.055f * n, 1e-5);
  // Back and Forward share their material; the others have their own.
  EXPECT_EQ(world().get<Material>(w.buttons[0])->handle,
            world().get<Material>(w.buttons[1])->handle);
  EXPECT_NE(world().get<Material>(w.buttons[1])->handle,
            world().get<Material>(w.buttons[2])->handle);

  EXPECT_EQ(world().get<rendering_window_manager::ChromeLabel>(w.title)->text,
            "Mail  \u00b7  https://mail.example/");
  EXPECT_EQ(world().get<rendering_window_manager::ChromeLabel>(w.notch)->text, "...");
  const auto& bar = *world().get<WebChromeBar>(w.bar);
  EXPECT_EQ(world().get<Material>(w.bar)->handle, bar.idle_material);
  EXPECT_NEAR(world().get<Transform>(w.bar)->translation.y, root.height / 2 + 0.035f * n, 1e-5);
  EXPECT_FALSE(focused().has_value());

  const auto* page =
      world().get<engine::render::MeshMaterial3d<data::WebviewRoundedExtension>>(w.surface);
  const auto& params = world()
                           .resource<engine::assets::Assets<data::WebviewRoundedExtension>>()
                           .get(page->handle)
                           ->params;
  EXPECT_NEAR(params.aspect, 16.0f / 9.0f, 1e-4);

  // The browser layer opens the page at the window's size.
  frames(1);
  ASSERT_EQ(engine->views().size(), 1u);
  EXPECT_EQ(engine->views()[0]->options.url, "https://mail.example/");
  EXPECT_EQ(engine->views()[0]->options.height, 1080u);
}

TEST_F(WebWindowTest, the_size_follows_the_last_panel_then_the_first_web_window) {
  add_camera();
  data::VideoRendererInfo a, b;
  a.size = {2, 1};
  b.size = {4, 1};
  world().spawn(Transform::from_xyz(-5, 0, 0), a);
  world().spawn(Transform::from_xyz(5, 0, 0), b);
  const auto first = launch();
  EXPECT_EQ(root_of(first).width, 4.0f);
  EXPECT_EQ(root_of(first).height, 1.0f);
  EXPECT_EQ(world().get<browser_panel::WebviewSize>(first.surface)->height, 480u);

  for (auto [e, info] : world().query<const data::VideoRendererInfo>()) world().despawn(e);
  const auto second = launch();
  EXPECT_EQ(root_of(second).width, 4.0f);
  // A second launch of the same app is a window of its own.
  EXPECT_NE(second.root, first.root);
  EXPECT_NE(root_of(second).surface_mesh, root_of(first).surface_mesh);
}

TEST_F(WebWindowTest, an_empty_title_starts_the_title_line_with_the_dot) {
  add_camera();
  const auto w = launch(web_app("", "about:blank"));
  EXPECT_EQ(world().get<rendering_window_manager::ChromeLabel>(w.title)->text,
            "  \u00b7  about:blank");
}

TEST_F(WebWindowTest, a_bent_layout_puts_the_buttons_on_the_arc) {
  add_camera();
  world().resource_mut<data::BasicModeCurvature>().value = 1.0f;
  const auto w = launch();
  const auto& root = root_of(w);
  ASSERT_GT(root.curvature, 0.001f);
  const auto& back = *world().get<Transform>(w.buttons[0]);
  const auto& child = *world().get<ChromeBarChild>(w.buttons[0]);
  const Transform expected =
      chrome_child_transform(child.rest_position, root.width, root.curvature);
  EXPECT_NEAR(glm::length(back.translation - expected.translation), 0.0f, 1e-5);
  EXPECT_GT(back.translation.z, child.rest_position.z);  // bent towards the camera
}

}  // namespace
}  // namespace xr_stage::stage_plugins::web_window_manager
