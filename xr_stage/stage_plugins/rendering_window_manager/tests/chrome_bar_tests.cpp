#include "xr_stage/stage_plugins/rendering_window_manager/chrome_bar.h"

#include <chrono>
#include <cmath>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "engine/assets/assets.h"
#include "engine/mesh/mesh_plugin.h"
#include "engine/picking/events.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/visibility.h"
#include "engine/time/demand_steps.h"
#include "engine/time/time.h"
#include "engine/transform/transform.h"
#include "shared/ipc_messages/client_message.h"
#include "shared/test_support/captured_stdout.h"
#include "xr_stage/data/app_state.h"
#include "xr_stage/data/app_triggers.h"
#include "xr_stage/data/basic_mode_curvature.h"
#include "xr_stage/data/basic_mode_gap.h"
#include "xr_stage/stage_plugins/rendering_window_manager/panel_geometry.h"
#include "xr_stage/stage_plugins/rendering_window_manager/rendering_window_manager.h"
#include "xr_stage/testing/panel_test_app.h"

namespace xr_stage::stage_plugins::rendering_window_manager {
namespace {

using namespace std::chrono_literals;
using engine::assets::Assets;
using engine::ecs::Entity;
using engine::render::Visibility;
using engine::transform::GlobalTransform;
using engine::transform::Transform;
namespace picking = engine::picking;
using Material = engine::render::MeshMaterial3d<engine::render::StandardMaterial>;

TEST(ChromeBarMetrics, follow_the_panel_width_and_the_expansion) {
  struct Case {
    float w, h, e;
    float scale, collapsed, width, height, y;
  };
  // The first two are a 1920 x 1080 panel at 25 degrees, collapsed and grown.
  const Case cases[] = {
      {3.3333335f, 1.8750001f, 0, 2.5f, 0.6f, 0.6f, 0.095f, -1.025f},
      {3.3333335f, 1.8750001f, 1, 2.5f, 0.6f, 3.3333335f, 0.18f, -1.0675f},
      {3.3333335f, 1.8750001f, 7, 2.5f, 0.6f, 3.3333335f, 0.18f, -1.0675f},  // clamped
      {3.3333335f, 1.8750001f, 0.5f, 2.5f, 0.6f, 1.9666667f, 0.1375f, -1.04625f},
      {1.0f, 0.5f, 0, 0.78125f, 0.1875f, 0.1875f, 0.0296875f, -0.2773437f},
      {0.5f, 0.5f, 0, 0.4f, 0.096f, 0.096f, 0.0152f, -0.2640f},
      {10.0f, 5.0f, 0, 2.5f, 0.6f, 0.6f, 0.095f, -2.5875f},
  };
  for (const auto& c : cases) {
    const auto m = chrome_bar_metrics({c.w, c.h}, c.e);
    SCOPED_TRACE(::testing::Message() << c.w << " x " << c.h << " at " << c.e);
    EXPECT_NEAR(m.scale, c.scale, 1e-5);
    EXPECT_NEAR(m.collapsed_width, c.collapsed, 1e-5);
    EXPECT_NEAR(m.width, c.width, 1e-5);
    EXPECT_NEAR(m.height, c.height, 1e-5);
    EXPECT_NEAR(m.y, c.y, 1e-5);
  }
}

TEST(ChromeBarCurvature, steps_through_four_values) {
  float c = 0.0f;
  std::vector<float> seen;
  for (int i = 0; i < 5; ++i) seen.push_back(c = next_chrome_curvature(c));
  EXPECT_EQ(seen, (std::vector<float>{0.25f, 0.5f, 0.75f, 0.0f, 0.25f}));
  for (const auto& [from, to] :
       {std::pair{0.3f, 0.5f}, {0.6f, 0.75f}, {0.65f, 0.0f}, {1.0f, 0.0f}, {-1.0f, 0.25f}}) {
    EXPECT_EQ(next_chrome_curvature(from), to) << from;
  }
}

TEST(ChromeChildOnCurve, stands_on_the_panel_arc_facing_its_axis) {
  const float w = 3.3333f;
  const float d = 0.01f;
  const glm::vec3 base(0.1375f - w / 2, 0.02f, d);
  const Transform flat = chrome_child_on_curve(base, w, 0.0005f);
  EXPECT_EQ(flat.translation, base);
  EXPECT_EQ(flat.rotation, glm::quat(1, 0, 0, 0));

  const Transform bent = chrome_child_on_curve(base, w, 0.5f);
  const float r = w / (std::numbers::pi_v<float> * 0.5f);
  EXPECT_NEAR(r, 2.122f, 1e-3);
  // The arc's axis is at (0, r) in x-z; the child sits d inside the arc, towards the axis.
  EXPECT_NEAR(std::hypot(bent.translation.x, bent.translation.z - r), r - d, 1e-4);
  EXPECT_EQ(bent.translation.y, base.y);
  EXPECT_LT(bent.translation.x, 0.0f);
  const float phi = ((base.x + w / 2) / w - 0.5f) * std::numbers::pi_v<float> * 0.5f;
  const glm::vec3 facing = bent.rotation * glm::vec3(0, 0, 1);
  EXPECT_NEAR(facing.x, std::sin(-phi), 1e-5);  // turned by -phi about y
  EXPECT_NEAR(facing.z, std::cos(-phi), 1e-5);
  // Past the ends the child stays at the end of the arc.
  const Transform beyond = chrome_child_on_curve({-w, 0, d}, w, 0.5f);
  const Transform end = chrome_child_on_curve({-w / 2, 0, d}, w, 0.5f);
  EXPECT_NEAR(glm::length(beyond.translation - end.translation), 0.0f, 1e-5);
}

// A panel opened by the window manager on a headless app with a 60 Hz clock.
class ChromeBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app = testing::PanelTestApp::make({}, [](engine::app::App& a) {
      a.add_plugins(engine::time::TimePlugin{}, engine::transform::TransformPlugin{});
      a.world().insert_resource(engine::time::TimeUpdateStrategy::manual_duration(
          std::chrono::duration_cast<std::chrono::nanoseconds>(
              std::chrono::duration<double>(1.0 / 60))));
      a.world().insert_resource(data::AppCursorLockState{});
      a.world().insert_resource(data::WindowHandleDragState{});
      a.add_message<ipc_messages::ClientMessage>();
    });
    engine::render::Camera camera;
    camera.target_size = glm::uvec2(1280, 720);
    engine::render::PerspectiveProjection p;
    p.aspect_ratio = 1280.0f / 720.0f;
    app->world().spawn(camera, engine::render::Camera3d{},
                       engine::render::Projection::perspective(p), Transform::from_xyz(0, 0, 5),
                       GlobalTransform{});
    common_kox::data::RenderingWindow window;
    window.id = 7;
    window.name = "Editor";
    window.width = 1920;
    window.height = 1080;
    ::test_support::capture_stdout();
    app->world().trigger(data::ActivateMonitorTrigger{{window}});
    ::test_support::captured_stdout();
    for (auto [e, b] : app->world().query<const RenderingChromeBar>()) bar = e;
    panel = app->world().get<RenderingChromeBar>(bar)->panel;
    for (const Entity child : app->world().children_of(bar)) {
      if (const auto* b = app->world().get<RenderingChromeButton>(child))
        (b->is_close ? close : curve) = child;
      if (app->world().has<RenderingChromeTitleText>(child)) title = child;
      if (app->world().has<RenderingMiniNotch>(child)) notch = child;
    }
    app->update();  // global transforms
  }

  template <class E>
  void send(Entity target, E event, glm::vec2 at = {640, 360}) {
    app->world().trigger_targets(
        picking::Pointer<E>{picking::PointerId::mouse(),
                            picking::Location{Entity::placeholder(), at}, event},
        target);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) app->update();
  }
  RenderingChromeBar& state() { return *app->world().get_mut<RenderingChromeBar>(bar); }
  const data::AppState& app_state() { return app->world().resource<data::AppState>(); }
  const data::WindowHandleDragState& drag() {
    return app->world().resource<data::WindowHandleDragState>();
  }
  engine::assets::AssetId<engine::render::StandardMaterial> material() {
    return app->world().get<Material>(bar)->handle.id();
  }
  const engine::mesh::Mesh& mesh_of(Entity e) {
    return *app->world().resource<Assets<engine::mesh::Mesh>>().get(
        app->world().get<engine::mesh::Mesh3d>(e)->handle);
  }
  Visibility visibility(Entity e) { return *app->world().get<Visibility>(e); }

  std::unique_ptr<engine::app::App> app;
  Entity bar, panel, curve, close, title, notch;
};

TEST_F(ChromeBarTest, a_new_panel_shows_a_collapsed_bar_with_its_title_and_buttons_waiting) {
  auto& w = app->world();
  EXPECT_EQ(w.children_of(bar).size(), 4u);
  EXPECT_EQ(w.get<ChromeLabel>(title)->text, "Editor");
  EXPECT_NEAR(w.get<ChromeLabel>(title)->font_size, 13 * 2.5f, 1e-4);
  EXPECT_EQ(w.get<ChromeLabel>(notch)->text, "...");
  EXPECT_EQ(visibility(notch), Visibility::Inherited);
  for (const Entity e : {title, curve, close}) {
    EXPECT_EQ(visibility(e), Visibility::Hidden);
    EXPECT_EQ(w.get<Transform>(e)->scale, glm::vec3(0.0f));
  }
  EXPECT_EQ(w.get<RenderingChromeBarChild>(curve)->anchor, ChromeAnchor::Left);
  EXPECT_EQ(w.get<RenderingChromeBarChild>(close)->anchor, ChromeAnchor::Right);
  EXPECT_NEAR(w.get<Transform>(close)->translation.x, 3.3333335f / 2 - 0.055f * 2.5f, 1e-5);
  EXPECT_EQ(w.children_of(curve).size(), 1u);  // the icon
  EXPECT_EQ(w.children_of(close).size(), 1u);
  const auto box = mesh_of(bar).compute_aabb();
  EXPECT_NEAR(box.max.x - box.min.x, 0.6f, 1e-4);
  EXPECT_NEAR(w.get<Transform>(bar)->translation.y, -1.025f, 1e-5);
}

TEST_F(ChromeBarTest, hover_grows_the_bar_in_28_frames_and_leaving_holds_it_for_the_hold_time) {
  send(bar, picking::Over{});
  EXPECT_EQ(material(), state().hover_material.id());
  int frames_to_grow = 0;
  while (state().expansion < 1.0f && frames_to_grow < 100) {
    app->update();
    ++frames_to_grow;
  }
  EXPECT_EQ(frames_to_grow, 28);
  EXPECT_NEAR(app->world().get<Transform>(bar)->translation.y, -1.0675f, 1e-5);
  const auto box = mesh_of(bar).compute_aabb();
  EXPECT_NEAR(box.max.x - box.min.x, 3.3333335f, 1e-4);
  EXPECT_EQ(visibility(notch), Visibility::Hidden);
  for (const Entity e : {title, curve, close}) {
    EXPECT_EQ(visibility(e), Visibility::Inherited);
    EXPECT_EQ(app->world().get<Transform>(e)->scale, glm::vec3(1.0f));
  }

  send(bar, picking::Out{});
  EXPECT_EQ(material(), state().normal_material.id());
  frames(20);  // 0.33 s: still held
  EXPECT_EQ(state().expansion, 1.0f);
  frames(3);
  EXPECT_LT(state().expansion, 1.0f);
  frames(40);
  EXPECT_EQ(state().expansion, 0.0f);
  EXPECT_EQ(visibility(notch), Visibility::Inherited);
  EXPECT_EQ(visibility(title), Visibility::Hidden);
  EXPECT_EQ(app->world().get<Transform>(curve)->scale, glm::vec3(0.0f));
}

TEST_F(ChromeBarTest, a_pointer_resting_on_the_bar_costs_no_frames_once_it_has_grown) {
  send(bar, picking::Over{});
  const auto resting = engine::time::run_on_demand(*app, 10s);
  EXPECT_TRUE(resting.asleep);
  EXPECT_EQ(state().expansion, 1.0f);
  EXPECT_LE(resting.frames, 30);  // the growth, then nothing

  // Leaving: one frame when the hold time is over, then the collapse, then sleep again.
  send(bar, picking::Out{});
  const auto leaving = engine::time::run_on_demand(*app, 10s);
  EXPECT_TRUE(leaving.asleep);
  EXPECT_EQ(state().expansion, 0.0f);
  EXPECT_GE(leaving.elapsed, 350ms);
  EXPECT_LE(leaving.frames, 50);
}

TEST_F(ChromeBarTest, moving_from_the_bar_onto_a_button_keeps_the_bar_grown_and_scales_the_button) {
  send(bar, picking::Over{});
  frames(30);
  send(bar, picking::Out{});
  send(close, picking::Over{});
  EXPECT_TRUE(state().hovered);
  EXPECT_EQ(app->world().get<RenderingChromeButton>(close)->target_scale, 1.15f);
  frames(60);
  EXPECT_EQ(state().expansion, 1.0f);
  EXPECT_NEAR(app->world().get<Transform>(close)->scale.x, 1.15f, 0.002f);
  // Leaving the button for nothing lets the bar go after the hold time.
  send(close, picking::Out{});
  EXPECT_FALSE(state().hovered);
  EXPECT_EQ(app->world().get<RenderingChromeButton>(close)->target_scale, 1.0f);
  frames(60);
  EXPECT_EQ(state().expansion, 0.0f);
}

TEST_F(ChromeBarTest, pressing_the_bar_grabs_the_panel_and_starts_a_drag_from_the_hit) {
  picking::Press press{picking::PointerButton::Primary, {}};
  press.hit.position = glm::vec3(0.2f, 1.0f, 0.0f);
  send(bar, press);
  EXPECT_EQ(app_state().grabbed_panel, panel);
  ASSERT_TRUE(drag().active);
  EXPECT_EQ(drag().entity, panel);
  EXPECT_TRUE(drag().is_rendering_window);
  EXPECT_EQ(drag().pointer_position, glm::vec2(640, 360));
  // The ray starts on the camera's near plane, 0.1 in front of it.
  EXPECT_NEAR(drag().distance, glm::length(glm::vec3(0.2f, 1.0f, 0.0f) - glm::vec3(0, 0, 4.9f)),
              1e-4);
  const auto* global = app->world().get<GlobalTransform>(panel);
  const glm::vec3 back = global->transform_point(drag().local_offset);
  EXPECT_NEAR(glm::length(back - *press.hit.position), 0.0f, 1e-4);

  app->update();
  EXPECT_EQ(material(), state().grab_material.id());
  send(bar, picking::Out{});  // the grab look stays while grabbed
  EXPECT_EQ(material(), state().grab_material.id());
  send(bar, picking::Release{picking::PointerButton::Primary, {}});
  EXPECT_FALSE(app_state().grabbed_panel);
  EXPECT_FALSE(drag().active);
  EXPECT_FALSE(drag().entity);
  app->update();
  EXPECT_EQ(material(), state().normal_material.id());
}

TEST_F(ChromeBarTest, a_press_without_a_hit_point_grabs_on_the_plane_through_the_bar) {
  send(bar, picking::Press{picking::PointerButton::Primary, {}});
  ASSERT_TRUE(drag().active);
  const glm::vec3 b = app->world().get<GlobalTransform>(bar)->translation();
  const glm::vec3 grab =
      app->world().get<GlobalTransform>(panel)->transform_point(drag().local_offset);
  // On the plane through the bar facing the camera, and on the ray through the target's centre.
  EXPECT_NEAR(glm::dot(grab - b, glm::normalize(glm::vec3(0, 0, 4.9f) - b)), 0.0f, 1e-4);
  EXPECT_NEAR(grab.x, 0.0f, 1e-4);
  EXPECT_NEAR(grab.y, 0.0f, 1e-4);
  EXPECT_NEAR(drag().distance, glm::length(grab - glm::vec3(0, 0, 4.9f)), 1e-4);
}

TEST_F(ChromeBarTest, other_buttons_and_pointer_modes_grab_without_dragging_or_not_at_all) {
  send(bar, picking::Press{picking::PointerButton::Secondary, {}});
  EXPECT_EQ(app_state().grabbed_panel, panel);
  EXPECT_FALSE(drag().active);
  frames(30);
  EXPECT_EQ(state().expansion, 1.0f);  // a grabbed panel's bar stays grown
  send(bar, picking::Release{picking::PointerButton::Secondary, {}});
  EXPECT_FALSE(app_state().grabbed_panel);

  app->world().resource_mut<data::AppState>().pointer_mode = 0;
  send(bar, picking::Press{picking::PointerButton::Primary, {}});
  EXPECT_FALSE(app_state().grabbed_panel);
  EXPECT_FALSE(drag().active);
}

TEST_F(ChromeBarTest, presses_and_clicks_on_the_chrome_never_reach_the_panel_below) {
  int panel_presses = 0, panel_clicks = 0;
  app->world().observe(panel, [&](engine::ecs::Trigger<picking::Pointer<picking::Press>>,
                                  engine::ecs::World&) { ++panel_presses; });
  app->world().observe(panel, [&](engine::ecs::Trigger<picking::Pointer<picking::Click>>,
                                  engine::ecs::World&) { ++panel_clicks; });
  send(curve, picking::Press{picking::PointerButton::Primary, {}});
  EXPECT_FALSE(app_state().grabbed_panel);  // a button press grabs nothing
  send(bar, picking::Press{picking::PointerButton::Primary, {}});
  send(bar, picking::Click{picking::PointerButton::Primary, {}, {}});
  EXPECT_EQ(panel_presses, 0);
  EXPECT_EQ(panel_clicks, 0);
}

TEST_F(ChromeBarTest, the_curvature_button_bends_the_panel_and_its_chrome_follows) {
  const Entity icon = app->world().children_of(curve).front();
  std::vector<float> steps;
  for (int i = 0; i < 5; ++i) {
    send(icon, picking::Click{
                   picking::PointerButton::Primary, {}, {}});  // the icon stands for its button
    steps.push_back(app->world().get<data::VideoRendererInfo>(panel)->curvature);
  }
  EXPECT_EQ(steps, (std::vector<float>{0.25f, 0.5f, 0.75f, 0.0f, 0.25f}));
  send(curve, picking::Click{picking::PointerButton::Primary, {}, {}});  // 0.5
  app->update();
  const auto& info = *app->world().get<data::VideoRendererInfo>(panel);
  const auto& panel_mesh = *app->world().resource<Assets<engine::mesh::Mesh>>().get(info.mesh);
  EXPECT_LT(panel_mesh.compute_aabb().min.z, -0.5f);  // bent away from the viewer
  const auto bar_box = mesh_of(bar).compute_aabb();
  EXPECT_GT(bar_box.max.z, 0.05f);
  const Transform expected = chrome_child_on_curve(
      app->world().get<RenderingChromeBarChild>(close)->base_position, info.size.x, 0.5f);
  const auto* placed = app->world().get<Transform>(close);
  EXPECT_NEAR(glm::length(placed->translation - expected.translation), 0.0f, 1e-5);
  EXPECT_GT(placed->translation.z, 0.05f);
  EXPECT_EQ(placed->scale, glm::vec3(0.0f));  // still collapsed: the size system leaves scale alone
}

TEST_F(ChromeBarTest, the_close_button_tells_the_ui_and_closes_the_panel) {
  app->world().resource_mut<data::AppState>().grabbed_panel = panel;
  ::test_support::capture_stdout();
  send(close, picking::Click{picking::PointerButton::Primary, {}, {}});
  const std::string out = ::test_support::captured_stdout();
  EXPECT_NE(out.find("Monitor Deactivated: 7"), std::string::npos);
  EXPECT_FALSE(app->world().is_alive(panel));
  EXPECT_FALSE(app->world().is_alive(bar));
  EXPECT_FALSE(app_state().grabbed_panel);
  const auto* messages = app->world().messages<ipc_messages::ClientMessage>();
  ASSERT_TRUE(messages);
  engine::ecs::MessageCursor<ipc_messages::ClientMessage> cursor;
  std::vector<ipc_messages::ClientMessage> sent;
  for (const auto& m : messages->read(cursor)) sent.push_back(m);
  ASSERT_EQ(sent.size(), 1u);
  const auto* removed = std::get_if<ipc_messages::client_message::RemoveDisplay>(&sent[0]);
  ASSERT_TRUE(removed);
  EXPECT_EQ(removed->window.id, 7u);
  EXPECT_EQ(removed->window.name, "Editor");
}

}  // namespace
}  // namespace xr_stage::stage_plugins::rendering_window_manager
