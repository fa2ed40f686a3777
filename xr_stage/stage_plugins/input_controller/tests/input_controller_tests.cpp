#include "xr_stage/stage_plugins/input_controller/input_controller.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <glm/gtc/quaternion.hpp>

#include "engine/gui/gui.h"
#include "shared/ar_driver_utils/events.h"
#include "shared/test_support/captured_stdout.h"
#include "shared/test_support/eventually.h"
#include "shared/test_support/log_capture.h"
#include "xr_stage/data/app_triggers.h"
#include "xr_stage/data/ar_space_args.h"
#include "xr_stage/data/basic_mode_curvature.h"
#include "xr_stage/data/video_renderer_info.h"
#include "xr_stage/stage_plugins/rendering_window_manager/panel_geometry.h"
#include "xr_stage/stage_plugins/ui_connector/ui_connector.h"
#include "xr_stage/stage_plugins/web_window_manager/web_window_manager.h"
#include "xr_stage/testing/input_test_app.h"
#include "xr_stage/testing/ui_test_server.h"

namespace xr_stage::stage_plugins::input_controller {
namespace {

using engine::ecs::Entity;
using engine::input::KeyCode;
using engine::input::MouseButton;
using engine::transform::Transform;
using testing::expect_near;

constexpr float kEps = 1e-4f;

class InputControllerTest : public ::testing::Test {
 protected:
  InputControllerTest() { t.app.add_plugins(InputControllerPlugin{}); }

  // A panel in front of the camera, as panels are placed: a half turn about x.
  Entity spawn_panel(glm::vec3 at = {0, 0, 0}) {
    Transform tr = Transform::from_translation(at);
    tr.rotation = rendering_window_manager::panel_flip_rotation();
    return t.world().spawn(tr, InputControllableEntity{});
  }
  void grab(Entity panel) { t.world().resource_mut<data::AppState>().grabbed_panel = panel; }
  glm::vec3 camera_at() { return t.transform(t.camera).translation; }
  // How far the camera moves in one frame while the keys stay as they are.
  glm::vec3 one_frame_step() {
    const glm::vec3 before = camera_at();
    t.frames();
    return camera_at() - before;
  }

  testing::InputTestApp t;
};

TEST_F(InputControllerTest, held_keys_walk_the_camera_at_the_set_speeds) {
  struct Case {
    const char* what;
    std::initializer_list<KeyCode> keys;
    glm::vec3 per_second;
  };
  const Case cases[] = {
      {"W walks forward", {KeyCode::KeyW}, {0, 0, -5}},
      {"W with S stands still", {KeyCode::KeyW, KeyCode::KeyS}, {0, 0, 0}},
      {"W with ShiftLeft runs", {KeyCode::KeyW, KeyCode::ShiftLeft}, {0, 0, -15}},
      {"D goes right", {KeyCode::KeyD}, {5, 0, 0}},
      {"A with ShiftLeft runs left", {KeyCode::KeyA, KeyCode::ShiftLeft}, {-15, 0, 0}},
      {"the apps launcher's Ctrl+Shift+A stands still",
       {KeyCode::ControlLeft, KeyCode::ShiftLeft, KeyCode::KeyA},
       {0, 0, 0}},
      {"W with SuperRight stands still", {KeyCode::SuperRight, KeyCode::KeyW}, {0, 0, 0}},
      {"E rises", {KeyCode::KeyE}, {0, 5, 0}},
      {"W with D along the diagonal",
       {KeyCode::KeyW, KeyCode::KeyD},
       glm::vec3(1, 0, -1) * (5 / std::sqrt(2.0f))},
  };
  for (const auto& c : cases) {
    t.press(c.keys);
    t.frames();
    expect_near(one_frame_step(), c.per_second * testing::InputTestApp::kFrame, c.what);
    t.release(c.keys);
    t.frames();
  }
  // Head tracking composes with the place the keys moved the camera to.
  EXPECT_EQ(t.world().resource<data::GlassStateRuntime>().base_translation, camera_at());
}

TEST_F(InputControllerTest, up_and_down_follow_the_world_vertical_while_forward_follows_the_view) {
  t.transform(t.camera).rotation = glm::angleAxis(0.5f, glm::vec3(1, 0, 0));  // looking up
  t.press({KeyCode::KeyE});
  t.frames();
  expect_near(one_frame_step(), {0, 0.5f, 0});
  t.release({KeyCode::KeyE});
  t.press({KeyCode::KeyW});
  t.frames();
  expect_near(one_frame_step(), glm::angleAxis(0.5f, glm::vec3(1, 0, 0)) * glm::vec3(0, 0, -0.5f));
}

TEST_F(InputControllerTest, an_empty_forward_binding_does_not_walk_on_its_own) {
  t.bindings().key_bindings[data::InputControllerAction::Forward] = {};
  t.frames(2);
  expect_near(camera_at(), {0, 0, 5});
}

// Key events as a tool or a quick hand sends them, several to a frame and Ctrl or Super coming
// up before the letter does: a shortcut never walks, and the letter alone walks again after it.
TEST_F(InputControllerTest, a_chord_with_ctrl_or_super_never_walks_whatever_its_order) {
  struct Event {
    KeyCode key;
    bool down;
  };
  using Frame = std::vector<Event>;
  const KeyCode C = KeyCode::ControlLeft, S = KeyCode::ShiftLeft, A = KeyCode::KeyA,
                W = KeyCode::KeyW, M = KeyCode::SuperLeft;
  struct Case {
    const char* what;
    std::vector<Frame> frames;
  };
  const Case cases[] = {
      {"all in one frame", {{{C, true}, {S, true}, {A, true}, {A, false}, {S, false}, {C, false}}}},
      {"all in one frame, Ctrl up first",
       {{{C, true}, {S, true}, {A, true}, {C, false}, {S, false}, {A, false}}}},
      {"Ctrl up a frame before the letter",
       {{{C, true}, {S, true}, {A, true}, {C, false}}, {}, {{A, false}, {S, false}}}},
      {"the letter down as Ctrl comes up",
       {{{C, true}, {S, true}}, {{A, true}, {C, false}}, {}, {{A, false}, {S, false}}}},
      {"Super with W", {{{M, true}, {W, true}, {M, false}}, {}, {{W, false}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const glm::vec3 before = camera_at();
    for (const Frame& frame : c.frames) {
      for (const Event& e : frame) e.down ? t.press({e.key}) : t.release({e.key});
      t.frames();
    }
    t.frames(2);
    expect_near(camera_at(), before);
  }
  t.press({A});
  t.frames();
  expect_near(one_frame_step(), glm::vec3(-5, 0, 0) * testing::InputTestApp::kFrame);
}

TEST_F(InputControllerTest, a_walk_bound_with_control_walks_with_control) {
  t.bindings().key_bindings[data::InputControllerAction::Left] = {KeyCode::ControlLeft,
                                                                  KeyCode::KeyA};
  t.press({KeyCode::ControlLeft, KeyCode::KeyA});
  t.frames();
  expect_near(one_frame_step(), glm::vec3(-5, 0, 0) * testing::InputTestApp::kFrame);
}

TEST_F(InputControllerTest, a_move_pad_direction_acts_for_fifteen_hundredths_of_a_second) {
  t.frames();
  const float now = static_cast<float>(t.world().resource<engine::time::Time>().elapsed_secs());
  // Arrived during the last frame: fresh for this frame (0.1 s later), stale for the next.
  t.world().insert_resource(data::RemoteCameraInput{{1, 1, 0}, now});
  expect_near(one_frame_step(), glm::vec3(1, 1, 0) * (5 / std::sqrt(2.0f)) * 0.1f);
  expect_near(one_frame_step(), {0, 0, 0});
}

TEST_F(InputControllerTest, dragging_the_mouse_right_by_180_turns_the_camera_one_radian) {
  t.press(MouseButton::Left);
  t.frames();
  t.move_mouse({180, 0});
  t.frames();
  const glm::quat r = t.transform(t.camera).rotation;
  expect_near(r * glm::vec3(0, 0, -1), {std::sin(1.0f), 0, -std::cos(1.0f)});
  EXPECT_EQ(t.world().resource<data::GlassStateRuntime>().base_rotation, r);

  // Without the button the mouse does not look around.
  t.release(MouseButton::Left);
  t.move_mouse({180, 0});
  t.frames();
  EXPECT_EQ(t.transform(t.camera).rotation, r);
}

TEST_F(InputControllerTest, a_positive_pinch_brings_the_camera_forward) {
  t.world().write_message(engine::input::PinchGesture{1.0f});
  t.frames();
  expect_near(camera_at(), {0, 0, 3.5f});
}

TEST_F(InputControllerTest, the_cursor_lock_of_a_captured_window_stops_the_camera) {
  t.world().resource_mut<data::AppCursorLockState>().active = true;
  t.press({KeyCode::KeyW});
  t.frames(2);
  expect_near(camera_at(), {0, 0, 5});
}

TEST_F(InputControllerTest, a_grabbed_panel_turns_about_its_own_vertical_with_the_right_button) {
  struct Case {
    const char* what;
    glm::quat start;
    float sense;
  };
  // A panel carries a half turn about x, so its own +y points down, against the camera's up.
  const Case cases[] = {
      {"with the half turn", rendering_window_manager::panel_flip_rotation(), -1.0f},
      {"without it", glm::quat(1, 0, 0, 0), 1.0f},
  };
  for (const auto& c : cases) {
    const Entity panel = spawn_panel();
    t.transform(panel).rotation = c.start;
    grab(panel);
    t.press(MouseButton::Right);
    t.press({KeyCode::KeyD});
    t.frames();
    const glm::quat turned = glm::inverse(c.start) * t.transform(panel).rotation;
    const glm::quat expected = glm::angleAxis(0.02f * c.sense, glm::vec3(0, 1, 0));
    expect_near(turned * glm::vec3(1, 0, 0), expected * glm::vec3(1, 0, 0), c.what);
    expect_near(turned * glm::vec3(0, 1, 0), {0, 1, 0}, c.what);
    expect_near(camera_at(), {0, 0, 5}, c.what);  // the camera stays while a panel is held
    t.release({KeyCode::KeyD});
    t.release(MouseButton::Right);
    t.frames();
  }
}

TEST_F(InputControllerTest, a_scroll_line_pushes_the_panel_or_lengthens_the_drag) {
  const Entity panel = spawn_panel();
  grab(panel);
  t.press(MouseButton::Right);
  t.scroll(1);
  t.frames();
  expect_near(t.transform(panel).translation, {0, 0, 0.2f});

  auto& drag = t.world().resource_mut<data::WindowHandleDragState>();
  drag = {panel, {400, 300}, 4.0f, {0, 0, 0}, true, true};
  t.scroll(1);
  t.frames();
  EXPECT_NEAR(t.world().resource<data::WindowHandleDragState>().distance, 4.2f, kEps);
  expect_near(t.transform(panel).translation, {0, 0, 0.2f});
}

TEST_F(InputControllerTest,
       releasing_both_buttons_ends_the_grab_and_that_frames_scroll_still_applies) {
  const Entity panel = spawn_panel();
  grab(panel);
  t.press(MouseButton::Right);
  t.frames();
  t.release(MouseButton::Right);
  t.scroll(-1);
  t.frames();
  EXPECT_FALSE(t.world().resource<data::AppState>().grabbed_panel.has_value());
  expect_near(t.transform(panel).translation, {0, 0, -0.2f});
}

TEST_F(InputControllerTest, a_dragged_panel_follows_the_cursor_ray_facing_the_camera) {
  const Entity panel = spawn_panel({0, 0, 1});
  grab(panel);
  t.world().insert_resource(
      data::WindowHandleDragState{panel, {400, 300}, 4.0f, {0, 0, 0}, true, true});
  t.press(MouseButton::Left);
  t.frames();
  t.move_mouse({200, -100});
  t.frames();

  const auto& drag = t.world().resource<data::WindowHandleDragState>();
  EXPECT_EQ(drag.pointer_position, glm::vec2(600, 200));
  const auto& cam = t.world().get<engine::render::Projection>(t.camera);
  const auto ray = engine::render::viewport_to_world(*cam, t.transform(t.camera).compute_matrix(),
                                                     {800, 600}, {600, 200});
  ASSERT_TRUE(ray);
  const Transform& placed = t.transform(panel);
  expect_near(placed.translation, ray->origin + ray->direction * 4.0f);
  // The panel's visible face (its −z after the half turn) looks back along the ray.
  expect_near(placed.rotation * glm::vec3(0, 0, -1), -ray->direction);
  EXPECT_GT(glm::dot(placed.rotation * glm::vec3(0, -1, 0), glm::vec3(0, 1, 0)), 0.9f);

  // The real cursor close by and well inside the window takes over the drag cursor.
  t.world().get_mut<engine::window::Window>(t.window)->physical_cursor_position =
      glm::dvec2(610, 190);
  t.frames();
  EXPECT_EQ(t.world().resource<data::WindowHandleDragState>().pointer_position,
            glm::vec2(610, 190));
}

TEST_F(InputControllerTest, moving_the_mouse_without_a_drag_slides_the_panel_in_the_view_plane) {
  const Entity panel = spawn_panel();
  grab(panel);
  t.press(MouseButton::Left);
  t.frames();
  t.move_mouse({10, 5});
  t.frames();
  expect_near(t.transform(panel).translation, {0.2f, -0.1f, 0});
}

TEST_F(InputControllerTest, the_motion_that_brought_the_pointer_to_a_press_moves_nothing) {
  // The pointer comes onto the panel and presses within one frame.
  const Entity panel = spawn_panel();
  grab(panel);
  t.move_mouse({140, 0});
  t.press(MouseButton::Left);
  t.frames();
  expect_near(t.transform(panel).translation, {0, 0, 0});
  t.release(MouseButton::Left);
  t.frames();
  // The same for the view: a press after a move turns nothing.
  const glm::quat view = t.transform(t.camera).rotation;
  t.move_mouse({180, 0});
  t.press(MouseButton::Left);
  t.frames();
  EXPECT_EQ(t.transform(t.camera).rotation, view);
}

TEST(CurvatureStep, ten_steps_reach_each_end_exactly_and_one_more_wraps) {
  float c = 0.0f;
  for (int i = 0; i < 10; ++i) c = step_curvature(c, 0.1f);
  EXPECT_EQ(c, 1.0f);
  EXPECT_EQ(step_curvature(c, 0.1f), 0.0f);
  for (int i = 0; i < 10; ++i) c = step_curvature(c, -0.1f);
  EXPECT_EQ(c, 0.0f);
  EXPECT_EQ(step_curvature(c, -0.1f), 1.0f);
}

TEST_F(InputControllerTest, the_curvature_keys_bend_the_basic_grid_and_ask_for_a_relayout) {
  data::RiRididArgs args;
  args.basic_mode = true;
  t.world().insert_resource(args);
  t.world().insert_resource(data::BasicModeCurvature{1.0f});
  int relayouts = 0;
  t.app.add_observer([&](engine::ecs::Trigger<data::RelayoutBasicModeGridTrigger>,
                         engine::ecs::World&) { ++relayouts; });
  t.press({KeyCode::KeyC});
  t.frames();
  EXPECT_EQ(t.world().resource<data::BasicModeCurvature>().value, 0.0f);
  t.release({KeyCode::KeyC});
  t.press({KeyCode::KeyV});
  t.frames();
  EXPECT_EQ(t.world().resource<data::BasicModeCurvature>().value, 1.0f);
  EXPECT_EQ(relayouts, 2);
}

TEST_F(InputControllerTest, the_curvature_keys_bend_the_grabbed_panel_and_rebuild_its_mesh) {
  auto& meshes = t.world().resource_mut<engine::assets::Assets<engine::mesh::Mesh>>();
  const auto mesh = meshes.add(engine::mesh::Mesh{});
  const Entity panel = spawn_panel();
  data::VideoRendererInfo info;
  info.mesh = mesh;
  info.size = {1.6f, 0.9f};
  info.curvature = 0.9f;
  t.world().insert(panel, info);
  grab(panel);
  t.press(MouseButton::Right);
  t.press({KeyCode::KeyC});
  t.frames();
  EXPECT_EQ(t.world().get<data::VideoRendererInfo>(panel)->curvature, 1.0f);
  EXPECT_GT(
      t.world().resource<engine::assets::Assets<engine::mesh::Mesh>>().get(mesh)->vertex_count(),
      4u);
}

TEST_F(InputControllerTest, a_grabbed_web_panel_logs_its_new_curvature) {
  test_support::LogCapture logs;
  web_window_manager::WebWindowRoot root;
  root.width = 1.28f;
  root.height = 0.72f;
  root.curvature = 0.3f;
  const Entity panel = t.world().spawn(Transform{}, InputControllableEntity{}, root);
  grab(panel);
  t.press(MouseButton::Right);
  t.press({KeyCode::KeyC});
  t.frames();
  EXPECT_NEAR(t.world().get<web_window_manager::WebWindowRoot>(panel)->curvature, 0.4f, kEps);
  EXPECT_EQ(logs.of("xr_stage::stage_plugins::input_controller"),
            std::vector<std::string>{"info|Web window curvature adjusted to 0.40"});
}

TEST_F(InputControllerTest, the_calibration_and_sync_bindings_print_and_ask) {
  int syncs = 0;
  t.app.add_observer([&](engine::ecs::Trigger<data::SyncDisplayPositionsTrigger>,
                         engine::ecs::World&) { ++syncs; });
  t.world().add_message<ar_driver_utils::FusionCommand>();
  t.press({KeyCode::Space, KeyCode::KeyP});
  ::test_support::capture_stdout();
  t.frames();
  EXPECT_EQ(::test_support::captured_stdout(),
            "Starting calibration\nSyncing displays positions\n");
  EXPECT_EQ(t.world().messages<ar_driver_utils::FusionCommand>()->size(), 1u);
  EXPECT_EQ(syncs, 1);
}

TEST_F(InputControllerTest, remote_keys_walk_the_camera_like_physical_ones) {
  data::parse_remote_key(t.world().resource_mut<data::RemoteKeyboardInput>(), "KeyW", true);
  t.frames();
  expect_near(one_frame_step(), {0, 0, -0.5f});
}

TEST_F(InputControllerTest, remote_keys_held_when_the_ui_link_drops_are_let_go) {
  testing::UiTestServer server;
  server.listen();
  ui_connector::LocalSocket socket{std::make_shared<ui_connector::UiLink>(
      [path = server.path()]()
          -> tl::expected<std::string, common_kox::storage_manager::StorageError> {
        return path;
      })};
  socket.link->start_attempt();
  ASSERT_TRUE(server.accept());
  ASSERT_TRUE(test_support::eventually([&] { return socket.link->connected(); }));
  t.world().insert_resource(socket);
  data::parse_remote_key(t.world().resource_mut<data::RemoteKeyboardInput>(), "KeyW", true);
  t.frames();
  expect_near(one_frame_step(), {0, 0, -0.5f});

  server.stop();  // the UI goes away before the release is sent
  ASSERT_TRUE(test_support::eventually([&] { return !socket.link->connected(); }));
  t.frames();
  expect_near(one_frame_step(), {0, 0, 0});
  EXPECT_TRUE(t.world().resource<data::RemoteKeyboardInput>().held_keys.empty());
}

TEST_F(InputControllerTest, the_gates_hold_the_keys_and_the_pointer_while_the_gui_wants_them) {
  struct Case {
    const char* what;
    engine::gui::GuiWantsInput gui;
    bool grabbed;
    bool recenter_pending;
    bool locked;
    bool keys_blocked;
    bool pointer_blocked;
  };
  const Case cases[] = {
      {"nothing wants it", {false, false}, false, false, false, false, false},
      {"the gui has the keyboard", {false, true}, false, false, false, true, false},
      {"the pointer is over the gui", {true, false}, false, false, false, false, true},
      {"a grabbed panel opens both", {true, true}, true, false, false, false, false},
      {"a forced recenter opens both", {true, true}, false, true, false, false, false},
      {"a locked window takes the keys", {false, false}, false, false, true, true, false},
  };
  for (const auto& c : cases) {
    testing::InputTestApp app;
    app.world().insert_resource(c.gui);
    if (c.grabbed) app.world().resource_mut<data::AppState>().grabbed_panel = app.camera;
    if (c.recenter_pending) app.world().write_message(data::ForceRecenterEvent{});
    if (c.locked) app.world().insert_resource(data::AppCursorLockState{true, app.camera});
    EXPECT_EQ(!input_allowed(app.world()), c.keys_blocked) << c.what;
    EXPECT_EQ(!pointer_allowed(app.world()), c.pointer_blocked) << c.what;
  }
  testing::InputTestApp app;
  app.world().insert_resource(FocusedWebview{app.camera});
  EXPECT_TRUE(should_block_input(app.world()));
  EXPECT_FALSE(should_block_pointer(app.world()));

  t.world().insert_resource(engine::gui::GuiWantsInput{false, true});
  t.press({KeyCode::KeyW});
  t.frames(2);
  expect_near(camera_at(), {0, 0, 5});
}

}  // namespace
}  // namespace xr_stage::stage_plugins::input_controller
