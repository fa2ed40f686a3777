// The XR controllers headless: action creation on a scripted OpenXR table, binding suggestions,
// handle zones and placement, and the controller acting as a mouse on panels through the
// recording input injector.

#include <algorithm>
#include <map>
#include <string>

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/assets/assets.h"
#include "engine/mesh/mesh.h"
#include "engine/render/material.h"
#include "engine/time/time.h"
#include "engine/transform/transform.h"
#include "platform/fake/fake_input_injector.h"
#include "shared/test_support/log_capture.h"
#include "shared/test_support/scoped_facility.h"
#include "xr/xr_layer/session.h"
#include "xr_stage/data/video_renderer_info.h"
#include "xr_stage/stage_plugins/openxr_controller/controller_actions.h"
#include "xr_stage/stage_plugins/openxr_controller/controller_interactions.h"
#include "xr_stage/stage_plugins/openxr_controller/window_handles.h"

namespace xr_stage::stage_plugins::openxr_controller {
namespace {

using engine::ecs::Entity;
using engine::ecs::World;
using engine::transform::GlobalTransform;
using engine::transform::Transform;
using platform::InputEvent;

constexpr const char* kLogger = "xr_stage::stage_plugins::openxr_controller";
constexpr std::uint64_t kWindow = 0x4a00007;

// ---- actions on a scripted table ----

int created_actions = 0;
int fail_action_at = -1;

XRAPI_ATTR XrResult XRAPI_CALL make_set(XrInstance, const XrActionSetCreateInfo*, XrActionSet* o) {
  *o = reinterpret_cast<XrActionSet>(1);
  return XR_SUCCESS;
}
XRAPI_ATTR XrResult XRAPI_CALL refuse_set(XrInstance, const XrActionSetCreateInfo*, XrActionSet*) {
  return XR_ERROR_RUNTIME_FAILURE;
}
XRAPI_ATTR XrResult XRAPI_CALL make_action(XrActionSet, const XrActionCreateInfo*, XrAction* o) {
  if (created_actions++ == fail_action_at) return XR_ERROR_LIMIT_REACHED;
  *o = reinterpret_cast<XrAction>(static_cast<std::uintptr_t>(100 + created_actions));
  return XR_SUCCESS;
}
XRAPI_ATTR XrResult XRAPI_CALL forget_set(XrActionSet) { return XR_SUCCESS; }
XRAPI_ATTR XrResult XRAPI_CALL forget_action(XrAction) { return XR_SUCCESS; }

openxr_layer::OxrInstance scripted_instance(bool refuse) {
  auto handle = std::make_shared<openxr_layer::InstanceHandle>();
  handle->fns.xrCreateActionSet = refuse ? &refuse_set : &make_set;
  handle->fns.xrCreateAction = &make_action;
  handle->fns.xrDestroyActionSet = &forget_set;
  handle->fns.xrDestroyAction = &forget_action;
  return {handle};
}

TEST(ControllerActions, a_refused_set_or_action_leaves_the_renderer_without_controllers) {
  struct Case {
    bool refuse_set;
    int fail_at;
    const char* line;
  };
  const Case cases[] = {
      {true, -1, "error|Failed to create OpenXR action set"},
      {false, 2,
       "error|Failed to create left trigger action: the runtime supports no more of the "
       "requested resource"},
      {false, 9,
       "error|Failed to create secondary button action: the runtime supports no more of "
       "the requested resource"},
  };
  for (const auto& c : cases) {
    test_support::LogCapture logs;
    created_actions = 0;
    fail_action_at = c.fail_at;
    World world;
    world.insert_resource(scripted_instance(c.refuse_set));
    create_controller_actions(world);
    EXPECT_FALSE(world.has_resource<OpenXrControllerActions>()) << c.line;
    EXPECT_EQ(logs.count(kLogger, c.line), 1u) << c.line;
    // Nothing that follows fails without the actions.
    suggest_controller_bindings(world);
    attach_controller_action_set(world);
    spawn_controller_pointers(world);
    update_controller_interactions(world);
    EXPECT_EQ(world.messages<openxr_layer::OxrSuggestActionBinding>(), nullptr);
  }
}

TEST(ControllerActions, all_ten_actions_make_the_resource_and_its_24_suggestions) {
  created_actions = 0;
  fail_action_at = -1;
  World world;
  world.insert_resource(scripted_instance(false));
  create_controller_actions(world);
  ASSERT_TRUE(world.has_resource<OpenXrControllerActions>());
  const auto s = controller_binding_suggestions(world.resource<OpenXrControllerActions>());
  ASSERT_EQ(s.size(), 24u);
  std::map<std::string, int> per_profile;
  for (const auto& m : s) ++per_profile[m.interaction_profile];
  EXPECT_EQ(per_profile["/interaction_profiles/oculus/touch_controller"], 10);
  EXPECT_EQ(per_profile["/interaction_profiles/valve/index_controller"], 10);
  EXPECT_EQ(per_profile["/interaction_profiles/khr/simple_controller"], 4);
  const auto primary = world.resource<OpenXrControllerActions>().primary_button->action;
  std::vector<std::size_t> primary_paths;
  for (const auto& m : s) {
    if (m.action == primary) primary_paths.push_back(m.bindings.size());
  }
  EXPECT_EQ(primary_paths, (std::vector<std::size_t>{2, 1, 2}));
  EXPECT_EQ(s.front().bindings.front(), "/user/hand/left/input/aim/pose");
}

XRAPI_ATTR XrResult XRAPI_CALL refuse_space(XrSession, const XrActionSpaceCreateInfo*, XrSpace*) {
  return XR_ERROR_POSE_INVALID;
}

TEST(ControllerActions, aim_spaces_that_cannot_be_made_leave_the_pointers_out_and_are_logged) {
  test_support::LogCapture logs;
  created_actions = 0;
  fail_action_at = -1;
  World world;
  world.init_resource<engine::assets::Assets<engine::mesh::Mesh>>();
  world.init_resource<engine::assets::Assets<engine::render::StandardMaterial>>();
  const auto instance = scripted_instance(false);
  instance.handle->fns.xrCreateActionSpace = &refuse_space;
  world.insert_resource(instance);
  auto session = std::make_shared<openxr_layer::SessionHandle>();
  session->instance = instance.handle;
  world.insert_resource(openxr_layer::OxrSession{session});
  create_controller_actions(world);
  spawn_controller_pointers(world);
  EXPECT_EQ(world.query<const XrControllerPointer>().count(), 0u);
  EXPECT_TRUE(logs.has(kLogger,
                       "error|Failed to create left aim space: the supplied pose was "
                       "invalid with respect to the requirements"));
  EXPECT_TRUE(logs.has(kLogger,
                       "error|Failed to create right aim space: the supplied pose was "
                       "invalid with respect to the requirements"));
}

// ---- handles ----

TEST(WindowHandles, zones_and_curvature_follow_the_bar) {
  struct Zone {
    float x;
    std::optional<HandleZone> zone;
  };
  const Zone zones[] = {
      {-0.1525f, HandleZone::Move}, {-0.115f, HandleZone::Rotate},   {-0.05f, HandleZone::Move},
      {0.27f, HandleZone::Move},    {-0.02f, HandleZone::Curvature}, {0.25f, HandleZone::Curvature},
      {0.29f, std::nullopt}};
  for (const auto& z : zones) EXPECT_EQ(handle_zone_at(z.x, 0.0f), z.zone) << z.x;
  EXPECT_EQ(handle_zone_at(0.0f, 0.051f), std::nullopt);
  const std::pair<float, float> slides[] = {
      {-0.005f, 0.0f}, {0.115f, 0.5f}, {0.235f, 1.0f}, {0.25f, 1.0f}};
  for (const auto& [x, c] : slides) EXPECT_NEAR(curvature_at(x), c, 1e-5f) << x;

  const auto placed = handle_placement(Transform::from_xyz(0, 1.5f, -2).compute_matrix(), 1.0f);
  EXPECT_NEAR(placed.translation.y, 0.935f, 1e-6f);
  EXPECT_NEAR(placed.translation.z, -2.0f, 1e-6f);
}

TEST(WindowHandles, knobs_follow_their_panels_curvature_clamped_to_the_track) {
  World world;
  const std::pair<float, float> cases[] = {
      {0.0f, -0.005f}, {1.0f, 0.235f}, {1.4f, 0.235f}, {-0.2f, -0.005f}, {0.5f, 0.115f}};
  for (const auto& [curvature, x] : cases) {
    data::VideoRendererInfo info;
    info.curvature = curvature;
    const Entity panel = world.spawn(info);
    const Entity knob = world.spawn(HandleCurvatureKnob{panel}, Transform::from_xyz(9, 1, 2));
    sync_handle_knob_positions(world);
    EXPECT_NEAR(world.get<Transform>(knob)->translation.x, x, 1e-5f) << curvature;
    EXPECT_EQ(world.get<Transform>(knob)->translation.y, 1.0f);
  }
}

// ---- the controller as a mouse ----

class ControllerMouse : public ::testing::Test {
 protected:
  void SetUp() override {
    World& w = world();
    w.init_resource<engine::assets::Assets<engine::mesh::Mesh>>();
    w.init_resource<engine::assets::Assets<engine::render::StandardMaterial>>();
    w.insert_resource(engine::time::Time{});
    w.insert_resource(OpenXrControllerActions{});
    w.insert_resource(ControllerInputs{});
    w.init_resource<XrControllerInteractionState>();
    setup_xr_handle_assets(w);
    injector->add_window(kWindow, {42, "editor", "notes"});
    injector->set_pointer_position(platform::DesktopPoint{10, 10});
    pointer = w.spawn(XrControllerPointer{ControllerHand::Right}, Transform{}, GlobalTransform{});
  }

  World& world() { return app.world(); }

  // A 2 × 1 flat panel 2 m ahead showing a 1000 × 500 window (or monitor).
  Entity spawn_panel(glm::vec3 at, bool window) {
    data::VideoRendererInfo info;
    info.rendering_window.id = static_cast<std::uint32_t>(kWindow);
    info.rendering_window.width = 1000;
    info.rendering_window.height = 500;
    if (window) {
      info.rendering_window.window_type =
          common_kox::data::rendering_window_type::PickedTarget{true};
    }
    info.size = {2.0f, 1.0f};
    const auto t = Transform::from_translation(at);
    return world().spawn(info, t, GlobalTransform{t.compute_matrix()});
  }

  void aim_at(glm::vec3 from, glm::vec3 to) {
    const glm::mat4 look = glm::inverse(glm::lookAt(from, to, glm::vec3(0, 1, 0)));
    world().get_mut<GlobalTransform>(pointer)->matrix = look;
  }

  void frame(ControllerInputs in, float dt = 0.016f) {
    auto& time = world().resource_mut<engine::time::Time>();
    time.advance_by(
        std::chrono::duration_cast<engine::time::Duration>(std::chrono::duration<float>(dt)));
    world().insert_resource(in);
    sync_window_control_handles(world());
    // Handles stand where their panels put them.
    for (auto [e, h, t] : world().query<const WindowControlHandle, const Transform>()) {
      (void)h;
      *world().get_mut<GlobalTransform>(e) = GlobalTransform{t.compute_matrix()};
    }
    update_controller_interactions(world());
    update_active_handle_transform(world());
  }

  std::vector<platform::FakeInputInjector::Record> of_kind(InputEvent::Kind kind) {
    std::vector<platform::FakeInputInjector::Record> out;
    for (const auto& r : injector->records()) {
      if (r.event.kind == kind) out.push_back(r);
    }
    return out;
  }

  XrControllerInteractionState& state() {
    return world().resource_mut<XrControllerInteractionState>();
  }

  std::shared_ptr<platform::FakeInputInjector> injector =
      std::make_shared<platform::FakeInputInjector>();
  test_support::ScopedFacility<platform::InputInjector> injector_scope{platform::set_input_injector,
                                                                       injector};
  engine::app::App app;
  Entity pointer;
};

TEST_F(ControllerMouse, trigger_on_a_window_panel_clicks_that_window_at_the_hit_pixel) {
  spawn_panel({0, 0, -2}, true);
  aim_at({0.5f, 0.25f, 0}, {0.5f, 0.25f, -2});  // a quarter in from the right, above the middle
  ControllerInputs pressed;
  pressed.right_trigger = 1.0f;
  frame({});
  frame(pressed);
  frame(pressed);
  frame({});
  const auto downs = of_kind(InputEvent::Kind::ButtonDown);
  const auto ups = of_kind(InputEvent::Kind::ButtonUp);
  ASSERT_EQ(downs.size(), 1u);
  ASSERT_EQ(ups.size(), 1u);
  // Posted to the window, not to wherever the desktop pointer is.
  EXPECT_EQ(downs[0].window, std::optional<std::uint64_t>(kWindow));
  EXPECT_EQ(ups[0].window, std::optional<std::uint64_t>(kWindow));
  EXPECT_EQ(downs[0].event.x, 750);
  EXPECT_EQ(downs[0].event.y, 375);
  EXPECT_FALSE(state().controller_mouse_down);
}

TEST_F(ControllerMouse, trigger_on_a_monitor_panel_presses_the_desktop_button) {
  spawn_panel({0, 0, -2}, false);
  aim_at({0, 0, 0}, {0, 0, -2});
  ControllerInputs pressed;
  pressed.right_trigger = 0.9f;
  frame(pressed);
  const auto downs = of_kind(InputEvent::Kind::ButtonDown);
  ASSERT_EQ(downs.size(), 1u);
  EXPECT_EQ(downs[0].window, std::nullopt);
  EXPECT_TRUE(state().controller_mouse_down);
}

TEST_F(ControllerMouse, stick_scrolls_the_window_under_the_laser_at_most_every_50_ms) {
  spawn_panel({0, 0, -2}, true);
  aim_at({0, 0, 0}, {0, 0, -2});
  ControllerInputs scroll;
  scroll.right_thumbstick = {0.0f, 1.0f};
  frame(scroll, 0.1f);
  frame(scroll, 0.02f);  // too soon after the first step
  frame(scroll, 0.04f);
  const auto wheels = of_kind(InputEvent::Kind::Wheel);
  ASSERT_EQ(wheels.size(), 2u);
  EXPECT_EQ(wheels[0].window, std::optional<std::uint64_t>(kWindow));
  EXPECT_EQ(wheels[0].event.x, 500);
  EXPECT_NE(wheels[0].event.wheel_y, 0);
}

TEST_F(ControllerMouse, the_mouse_takes_the_cursor_back_only_beyond_three_pixels) {
  aim_at({0, 0, 0}, {0, 0, -2});
  const std::pair<platform::DesktopPoint, bool> moves[] = {{{13, 10}, true}, {{16, 11}, false}};
  state().controller_owns_cursor = true;
  frame({});
  for (const auto& [to, owned] : moves) {
    injector->set_pointer_position(to);
    frame({});
    EXPECT_EQ(state().controller_owns_cursor, owned) << to.x << "," << to.y;
  }
}

TEST_F(ControllerMouse, a_handle_under_the_laser_wins_and_its_move_grip_carries_the_panel) {
  const Entity panel = spawn_panel({0, 1.5f, -2}, true);
  frame({});  // spawns the handle, 0.065 below the panel's lower edge
  // The move grip at handle x = -0.19, at the handle's height.
  const glm::vec3 grip{-0.19f, 1.5f - 0.5f - 0.065f, -2.0f};
  aim_at({grip.x, grip.y, 0.0f}, grip);
  ControllerInputs pressed;
  pressed.right_trigger = 1.0f;
  frame(pressed);
  ASSERT_TRUE(state().active_action.has_value());
  EXPECT_TRUE(std::holds_alternative<TranslationAction>(*state().active_action));
  EXPECT_TRUE(of_kind(InputEvent::Kind::ButtonDown).empty()) << "the panel got the press";

  aim_at({grip.x + 0.1f, grip.y, 0.0f}, grip + glm::vec3(0.1f, 0, 0));
  frame(pressed);
  EXPECT_NEAR(world().get<Transform>(panel)->translation.x, 0.1f, 1e-5f);
  frame({});
  EXPECT_FALSE(state().active_action.has_value());
  EXPECT_TRUE(of_kind(InputEvent::Kind::ButtonUp).empty());
}

TEST_F(ControllerMouse, the_rotate_grip_turns_the_panel_with_the_wrist_and_the_track_bends_it) {
  const Entity panel = spawn_panel({0, 1.5f, -2}, true);
  frame({});
  const float bar_y = 1.5f - 0.5f - 0.065f;
  aim_at({-0.115f, bar_y, 0.0f}, {-0.115f, bar_y, -2.0f});
  ControllerInputs pressed;
  pressed.right_trigger = 1.0f;
  frame(pressed);
  ASSERT_TRUE(state().active_action &&
              std::holds_alternative<WristRotateAction>(*state().active_action));
  // The wrist turns 30° about y where it is: the panel turns the same and stays in place.
  glm::mat4 m = world().get<GlobalTransform>(pointer)->matrix;
  m = m * glm::mat4_cast(glm::angleAxis(glm::radians(30.0f), glm::vec3(0, 1, 0)));
  world().get_mut<GlobalTransform>(pointer)->matrix = m;
  frame(pressed);
  const auto* t = world().get<Transform>(panel);
  EXPECT_NEAR(glm::degrees(glm::angle(t->rotation)), 30.0f, 1e-2f);
  EXPECT_NEAR(glm::axis(t->rotation).y, 1.0f, 1e-4f);
  EXPECT_NEAR(t->translation.y, 1.5f, 1e-5f);
  frame({});

  // The track half way along: curvature 0.5.
  world().get_mut<Transform>(panel)->rotation = glm::quat(1, 0, 0, 0);
  *world().get_mut<GlobalTransform>(panel) =
      GlobalTransform{world().get<Transform>(panel)->compute_matrix()};
  aim_at({0.115f, bar_y, 0.0f}, {0.115f, bar_y, -2.0f});
  frame(pressed);
  ASSERT_TRUE(state().active_action &&
              std::holds_alternative<CurvatureSlideAction>(*state().active_action));
  EXPECT_NEAR(world().get<data::VideoRendererInfo>(panel)->curvature, 0.5f, 1e-4f);
}

TEST_F(ControllerMouse, the_stick_walks_and_with_a_trigger_turns_when_the_laser_meets_nothing) {
  const Entity root = world().spawn(xr_layer::XrTrackingRoot{}, Transform{}, GlobalTransform{});
  aim_at({0, 0, 0}, {0, 0, -2});
  ControllerInputs walk;
  walk.right_thumbstick = {0.0f, 1.0f};
  frame(walk, 0.5f);
  EXPECT_NEAR(world().get<Transform>(root)->translation.z, -1.5f, 1e-5f) << "3 per second";
  EXPECT_TRUE(state().controller_owns_cursor);
  ControllerInputs turn;
  turn.right_thumbstick = {1.0f, 0.0f};
  turn.left_trigger = 1.0f;
  frame(turn, 0.25f);
  // 2 rad per second to the right, about the pivot, which stays put.
  const glm::quat r = world().get<Transform>(root)->rotation;
  EXPECT_NEAR(glm::angle(r), 0.5f, 1e-4f);
  EXPECT_NEAR(world().get<Transform>(root)->translation.z, -1.5f, 1e-5f);
  EXPECT_TRUE(of_kind(InputEvent::Kind::Wheel).empty());
}

TEST_F(ControllerMouse, a_despawned_pressed_panel_no_longer_holds_the_cursor_back) {
  const Entity first = spawn_panel({0, 0, -2}, true);
  state().pressed_panel = first;
  state().controller_owns_cursor = true;
  world().despawn(first);
  spawn_panel({0, 0, -3}, true);
  aim_at({0, 0, 0}, {0, 0, -3});
  frame({});
  EXPECT_EQ(state().pressed_panel, std::nullopt);
  EXPECT_FALSE(of_kind(InputEvent::Kind::MoveTo).empty()) << "the cursor did not follow the laser";
}

}  // namespace
}  // namespace xr_stage::stage_plugins::openxr_controller
