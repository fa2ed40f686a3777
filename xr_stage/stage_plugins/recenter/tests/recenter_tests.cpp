#include "xr_stage/stage_plugins/recenter/recenter.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <glm/gtc/quaternion.hpp>

#include "engine/gui/gui.h"
#include "xr_stage/data/video_renderer_info.h"
#include "xr_stage/stage_plugins/rendering_window_manager/panel_geometry.h"
#include "xr_stage/stage_plugins/web_window_manager/web_window_manager.h"
#include "xr_stage/testing/input_test_app.h"

namespace xr_stage::stage_plugins::recenter {
namespace {

using common_kox::data::HotKeyAction;
using engine::ecs::Entity;
using engine::input::KeyCode;
using engine::transform::Transform;
using testing::expect_near;

glm::quat yaw(float radians) { return glm::angleAxis(radians, glm::vec3(0, 1, 0)); }

class RecenterTest : public ::testing::Test {
 protected:
  RecenterTest() { t.app.add_plugins(RecenterPlugin{}); }

  // A monitor panel placed as the layouts place them: turned by `turn`, with the half turn.
  Entity monitor(glm::vec3 at, glm::quat turn = glm::quat(1, 0, 0, 0)) {
    Transform tr = Transform::from_translation(at);
    tr.rotation = turn * rendering_window_manager::panel_flip_rotation();
    return t.world().spawn(tr, data::VideoRendererInfo{});
  }
  Entity web(glm::vec3 at, glm::quat rotation = glm::quat(1, 0, 0, 0)) {
    Transform tr = Transform::from_translation(at);
    tr.rotation = rotation;
    return t.world().spawn(tr, web_window_manager::WebWindowRoot{});
  }
  void hotkey() { t.world().write_message(data::HotKeyEvent{HotKeyAction::Recenter}); }
  const Transform& camera() { return t.transform(t.camera); }

  // The camera is 5 units out along the panel's visible face, looking at the panel, upright.
  void expect_in_front_of(Entity panel, glm::vec3 face, const std::string& what) {
    const Transform& p = t.transform(panel);
    expect_near(camera().translation, p.translation + 5.0f * face, what);
    expect_near(camera().forward(), -face, what);
    EXPECT_GT(camera().up().y, 0.99f) << what;
  }

  testing::InputTestApp t;
};

TEST_F(RecenterTest, three_recenters_visit_the_panels_in_order_in_front_of_each_visible_face) {
  const Entity left = monitor({-2, 0, 0}, yaw(0.5f));
  const Entity ahead = monitor({0, 0, 0});
  const Entity page = web({2, 1, 0}, yaw(-0.5f));
  struct Step {
    Entity panel;
    glm::vec3 face;
  };
  const Step steps[] = {
      {ahead, {0, 0, 1}},
      {page, yaw(-0.5f) * glm::vec3(0, 0, 1)},
      {left, yaw(0.5f) * glm::vec3(0, 0, 1)},
  };
  // Monitor panels come first in the list, in the order they were opened.
  for (const auto& step : steps) {
    hotkey();
    t.frames();
    expect_in_front_of(step.panel, step.face, "step");
  }
  const auto& glass = t.world().resource<data::GlassStateRuntime>();
  EXPECT_EQ(glass.base_translation, camera().translation);
  EXPECT_EQ(glass.base_rotation, camera().rotation);
}

TEST_F(RecenterTest, the_binding_and_a_hotkey_in_one_frame_advance_twice) {
  monitor({-2, 0, 0});
  monitor({0, 0, 0});
  const Entity third = monitor({2, 0, 0});
  hotkey();
  t.press({KeyCode::KeyR});
  t.frames();
  expect_in_front_of(third, {0, 0, 1}, "index 2");
}

TEST_F(RecenterTest, digits_choose_a_panel_that_exists) {
  const Entity first = monitor({-2, 0, 0});
  const Entity second = monitor({2, 0, 0});
  t.press({KeyCode::Digit3});
  t.frames();
  expect_near(camera().translation, {0, 0, 5});
  t.release({KeyCode::Digit3});
  t.press({KeyCode::Digit2});
  t.frames();
  expect_in_front_of(second, {0, 0, 1}, "Digit2");
  t.release({KeyCode::Digit2});
  t.press({KeyCode::Digit1});
  t.frames();
  expect_in_front_of(first, {0, 0, 1}, "Digit1");
}

TEST_F(RecenterTest, a_web_panel_is_approached_from_the_other_side_of_a_monitor_panel) {
  // The same rotation on both: the monitor's half turn flips which side is its face.
  const glm::quat r = yaw(0.3f) * rendering_window_manager::panel_flip_rotation();
  Transform m = Transform::from_xyz(0, 0, 0);
  m.rotation = r;
  const Entity shown = t.world().spawn(m, data::VideoRendererInfo{});
  const Entity page = web({0, 0, 0}, r);
  t.press({KeyCode::Digit1});
  t.frames();
  const glm::vec3 monitor_side = camera().translation;
  const glm::vec3 monitor_up = camera().up();
  t.release({KeyCode::Digit1});
  t.press({KeyCode::Digit2});
  t.frames();
  expect_near(camera().translation, -monitor_side);
  expect_near(camera().up(), -monitor_up);
  (void)shown;
  (void)page;
}

TEST_F(RecenterTest, while_the_gui_owns_the_input_only_a_forced_recenter_acts) {
  monitor({-2, 0, 0});
  const Entity second = monitor({2, 0, 0});
  t.world().insert_resource(engine::gui::GuiWantsInput{false, true});
  hotkey();
  t.press({KeyCode::KeyR});
  t.frames();
  expect_near(camera().translation, {0, 0, 5});
  t.world().write_message(data::ForceRecenterEvent{});
  t.frames();
  expect_in_front_of(second, {0, 0, 1}, "forced");
}

TEST_F(RecenterTest, without_panels_nothing_moves_and_with_one_every_request_returns_to_it) {
  hotkey();
  t.frames();
  expect_near(camera().translation, {0, 0, 5});
  const Entity only = monitor({1, 2, 0});
  for (int i = 0; i < 2; ++i) {
    hotkey();
    t.frames();
    expect_in_front_of(only, {0, 0, 1}, "the one panel");
  }
}

TEST_F(RecenterTest, with_two_cameras_the_index_moves_and_the_cameras_stay) {
  monitor({-2, 0, 0});
  const Entity second = monitor({2, 0, 0});
  const Entity other = t.world().spawn(engine::render::Camera{}, Transform::from_xyz(9, 9, 9));
  hotkey();
  t.frames();
  expect_near(camera().translation, {0, 0, 5});
  t.world().despawn(other);
  t.press({KeyCode::Digit2});  // stays on the index the request moved to
  t.frames();
  expect_in_front_of(second, {0, 0, 1}, "after the second camera went");
}

}  // namespace
}  // namespace xr_stage::stage_plugins::recenter
