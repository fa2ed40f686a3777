#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/time/demand_steps.h"
#include "shared/test_support/log_capture.h"
#include "xr_stage/stage_plugins/web_window_manager/tests/web_window_test_app.h"
#include "xr_stage/stage_plugins/web_window_manager/web_window_parts.h"

namespace xr_stage::stage_plugins::web_window_manager {
namespace {

using engine::ecs::Entity;
using engine::render::Visibility;
using engine::transform::Transform;
using testing::WebWindowTest;
namespace picking = engine::picking;
using Material = engine::render::MeshMaterial3d<engine::render::StandardMaterial>;
constexpr const char* kLogger = "xr_stage::stage_plugins::web_window_manager";

TEST(WebCurvatureCycle, steps_through_three_bends_and_back_to_flat) {
  const std::pair<float, float> cases[] = {
      {0.0f, 0.15f},   {0.15f, 0.30f}, {0.30f, 0.50f}, {0.50f, 0.0f},         {0.45f, 0.0f},
      {0.049f, 0.15f}, {0.21f, 0.30f}, {0.41f, 0.50f}, {std::nanf(""), 0.0f}, {-1.0f, 0.15f},
  };
  for (const auto& [from, to] : cases) EXPECT_EQ(next_web_curvature(from), to) << from;
}

class WebChromeTest : public WebWindowTest {
 protected:
  void SetUp() override {
    WebWindowTest::SetUp();
    add_camera();
    w = launch();
    frames(1);  // global transforms and the page's view
  }
  WebChromeBar& bar() { return *world().get_mut<WebChromeBar>(w.bar); }
  float scale(Entity e) { return world().get<Transform>(e)->scale.x; }
  const data::AppState& state() { return world().resource<data::AppState>(); }
  const data::WindowHandleDragState& drag() {
    return world().resource<data::WindowHandleDragState>();
  }
  Entity button(ChromeButtonKind kind) { return w.buttons[static_cast<std::size_t>(kind)]; }

  testing::WebWindowParts w;
};

TEST_F(WebChromeTest, hover_expands_the_bar_and_leaving_collapses_it_after_the_linger) {
  send(w.bar, picking::Over{});
  EXPECT_EQ(world().get<Material>(w.bar)->handle, bar().hover_material);
  frames(40);
  EXPECT_EQ(bar().expansion, 1.0f);
  EXPECT_EQ(visibility(w.notch), Visibility::Hidden);
  EXPECT_EQ(visibility(w.title), Visibility::Inherited);
  EXPECT_NEAR(scale(w.title), 1.0f, 1e-6);
  const float n = root_of(w).width / 1.28f;
  EXPECT_NEAR(world().get<Transform>(w.bar)->translation.y,
              root_of(w).height / 2 + 0.036f * n + 0.016f * n, 1e-5);

  // From the bar onto a button: the bar is told it is left, the button keeps it expanded.
  send(w.bar, picking::Out{});
  EXPECT_EQ(world().get<Material>(w.bar)->handle, bar().idle_material);
  send(button(ChromeButtonKind::Reload), picking::Over{});
  frames(60);
  EXPECT_EQ(bar().expansion, 1.0f);
  EXPECT_GT(scale(button(ChromeButtonKind::Reload)), 1.1f);

  // Off the button (the bar sees it leave too): 0.35 s (21 frames) still expanded, then the bar
  // shrinks; the buttons' hover animation keeps them at scale 0 from then on.
  send(button(ChromeButtonKind::Reload), picking::Out{});
  EXPECT_FALSE(bar().hovered);
  frames(20);
  EXPECT_EQ(bar().expansion, 1.0f);
  frames(60);
  EXPECT_EQ(bar().expansion, 0.0f);
  EXPECT_EQ(visibility(w.notch), Visibility::Inherited);
  for (const Entity b : w.buttons) {
    EXPECT_EQ(visibility(b), Visibility::Hidden);
    EXPECT_EQ(scale(b), 0.0f);
  }
}

TEST_F(WebChromeTest, a_pointer_resting_on_the_bar_costs_no_frames_once_it_has_grown) {
  using namespace std::chrono_literals;
  send(w.bar, picking::Over{});
  const auto resting = engine::time::run_on_demand(app, 10s);
  EXPECT_TRUE(resting.asleep);
  EXPECT_EQ(bar().expansion, 1.0f);
  EXPECT_LE(resting.frames, 40);

  send(w.bar, picking::Out{});
  const auto leaving = engine::time::run_on_demand(app, 10s);
  EXPECT_TRUE(leaving.asleep);
  EXPECT_EQ(bar().expansion, 0.0f);
  EXPECT_GE(leaving.elapsed, 350ms);
  EXPECT_LE(leaving.frames, 60);
}
TEST_F(WebChromeTest, navigation_buttons_reach_the_page_of_their_window) {
  test_support::LogCapture logs;
  click(button(ChromeButtonKind::Back));
  click(button(ChromeButtonKind::Forward));
  click(button(ChromeButtonKind::Reload));
  frames(1);
  const auto calls = view_calls(0);
  for (const char* call : {"back", "forward", "reload"}) {
    EXPECT_NE(std::find(calls.begin(), calls.end(), call), calls.end()) << call;
  }
  EXPECT_TRUE(logs.has(kLogger, "info|Webview RequestGoBack"));
  EXPECT_TRUE(logs.has(kLogger, "info|Webview RequestReload"));
}

TEST_F(WebChromeTest, the_curvature_button_cycles_and_rebuilds_the_window) {
  test_support::LogCapture logs;
  const auto& meshes = world().resource<engine::assets::Assets<engine::mesh::Mesh>>();
  const auto flat_vertices = meshes.get(root_of(w).surface_mesh)->positions.size();
  std::vector<float> seen;
  for (int i = 0; i < 4; ++i) {
    click(button(ChromeButtonKind::Curvature));
    frames(1);
    seen.push_back(root_of(w).curvature);
    if (i == 0) {
      EXPECT_GT(meshes.get(root_of(w).surface_mesh)->positions.size(), flat_vertices);
      // The buttons moved onto the arc.
      const auto& child = *world().get<ChromeBarChild>(button(ChromeButtonKind::Back));
      const Transform on_arc = chrome_child_transform(child.rest_position, root_of(w).width, 0.15f);
      EXPECT_NEAR(glm::length(world().get<Transform>(button(ChromeButtonKind::Back))->translation -
                              on_arc.translation),
                  0.0f, 1e-5);
    }
  }
  EXPECT_EQ(seen, (std::vector<float>{0.15f, 0.30f, 0.50f, 0.0f}));
  EXPECT_TRUE(logs.has(kLogger, "info|Cycled web window curvature to 0.15"));
  const auto& child = *world().get<ChromeBarChild>(button(ChromeButtonKind::Back));
  EXPECT_EQ(world().get<Transform>(button(ChromeButtonKind::Back))->translation,
            child.rest_position);
}

TEST_F(WebChromeTest, a_primary_press_on_the_bar_grabs_and_drags_until_release) {
  world().resource_mut<data::FocusedWebview>().panel = w.surface;
  test_support::LogCapture logs;
  press(w.bar);
  EXPECT_FALSE(focused().has_value());
  EXPECT_EQ(state().grabbed_panel, w.root);
  EXPECT_TRUE(drag().active);
  EXPECT_EQ(drag().entity, w.root);
  EXPECT_FALSE(drag().is_rendering_window);
  EXPECT_GE(drag().distance, 0.1f);
  EXPECT_TRUE(
      logs.has(kLogger, fmt::format("info|Grabbed 3D web window {} via top chrome bar", w.root)));
  frames(1);
  EXPECT_EQ(world().get<Material>(w.bar)->handle, bar().active_material);
  EXPECT_EQ(visibility(w.border), Visibility::Visible);  // a grabbed window shows its border
  frames(40);
  EXPECT_EQ(bar().expansion, 1.0f);  // stays expanded while grabbed

  release(w.bar);
  EXPECT_FALSE(state().grabbed_panel.has_value());
  EXPECT_FALSE(drag().active);
  EXPECT_FALSE(drag().entity.has_value());
  frames(1);
  EXPECT_EQ(world().get<Material>(w.bar)->handle, bar().idle_material);
  EXPECT_EQ(visibility(w.border), Visibility::Hidden);
}

TEST_F(WebChromeTest, presses_that_grab_without_a_drag_or_not_at_all) {
  // A secondary press grabs but fills no drag.
  press(w.bar, picking::PointerButton::Secondary);
  EXPECT_EQ(state().grabbed_panel, w.root);
  EXPECT_FALSE(drag().active);
  release(w.surface);  // a release on its own surface ends the grab
  EXPECT_FALSE(state().grabbed_panel.has_value());

  // A press on a button only clears the focus.
  world().resource_mut<data::FocusedWebview>().panel = w.surface;
  press(button(ChromeButtonKind::Reload));
  EXPECT_FALSE(focused().has_value());
  EXPECT_FALSE(state().grabbed_panel.has_value());

  // With AR-space input off, a press on the bar only clears the focus.
  world().resource_mut<data::AppState>().pointer_mode = 0;
  world().resource_mut<data::FocusedWebview>().panel = w.surface;
  press(w.bar);
  EXPECT_FALSE(focused().has_value());
  EXPECT_FALSE(state().grabbed_panel.has_value());
  EXPECT_FALSE(drag().active);
}

TEST_F(WebChromeTest, close_removes_only_a_web_window_and_clears_its_focus) {
  const auto other = launch(web_app("Docs", "https://docs.example/"));
  world().resource_mut<data::FocusedWebview>().panel = other.surface;
  click(button(ChromeButtonKind::Close));
  EXPECT_FALSE(world().is_alive(w.root));
  EXPECT_FALSE(world().is_alive(w.surface));
  EXPECT_FALSE(world().is_alive(w.buttons[0]));
  EXPECT_EQ(focused(), other.surface);  // another window's focus stays

  world().resource_mut<data::AppState>().grabbed_panel = other.root;
  world().trigger(data::CloseWebAppTrigger{other.root});
  world().flush();
  EXPECT_FALSE(world().is_alive(other.root));
  EXPECT_FALSE(focused().has_value());
  EXPECT_FALSE(state().grabbed_panel.has_value());

  // A stray close naming something else leaves it alone.
  const Entity panel = world().spawn(Transform{});
  const Entity child = world().spawn(Transform{}, engine::ecs::Parent(panel));
  world().trigger(data::CloseWebAppTrigger{panel});
  world().flush();
  EXPECT_TRUE(world().is_alive(panel));
  EXPECT_TRUE(world().is_alive(child));
}

}  // namespace
}  // namespace xr_stage::stage_plugins::web_window_manager
