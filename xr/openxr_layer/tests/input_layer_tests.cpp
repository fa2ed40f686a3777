// Spaces, actions, hands and overlays of the layer in an app against our test runtime, under the
// OpenXR core validation layer: any message of it fails the test.

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/assets/asset_plugin.h"
#include "engine/render/offscreen.h"
#include "engine/transform/transform.h"
#include "shared/test_support/facility.h"
#include "shared/test_support/log_capture.h"
#include "shared/test_support/temp_folder.h"
#include "xr/test_runtime/test_runtime_client.h"
#include "xr/xr_group.h"

namespace openxr_layer {
namespace {

using engine::ecs::Entity;
using engine::ecs::World;
using engine::transform::Transform;
using xr_layer::XrState;
namespace app = engine::app;
namespace rt = xr::test_runtime;

constexpr const char* kLogger = "openxr_layer";
constexpr const char* kTwoViews =
    R"("views": [{"width": 16, "height": 8}, {"width": 16, "height": 8}])";

// An app with every plugin of the layer's input side; `extensions` is what the runtime offers.
class XrInputApp : public ::testing::Test {
 protected:
  explicit XrInputApp(bool validation = true) : env(folder.path(), validation) {}

  void build(const std::string& extensions = R"(["XR_KHR_vulkan_enable2", "XR_EXT_hand_tracking"])",
             bool request_overlay = false) {
    ASSERT_TRUE(env.control().configure(
        "{" + std::string(kTwoViews) + R"(, "extensions": )" + extensions + "}", nullptr));
    app.add_plugins(engine::assets::AssetPlugin{}, engine::transform::TransformPlugin{},
                    xr_layer::XrSessionPlugin{true});
    OxrInitPlugin init;
    init.settings.app_info = {"OrvelXR", 0, 0, 1};
    init.settings.requested.enable(XR_EXT_HAND_TRACKING_EXTENSION_NAME);
    if (request_overlay) init.settings.requested.enable(XR_EXTX_OVERLAY_EXTENSION_NAME);
    init.gpu_settings.validation = true;
    app.add_plugins(std::move(init), OxrEventsPlugin{},
                    OxrReferenceSpacePlugin{XR_REFERENCE_SPACE_TYPE_STAGE}, OxrRenderPlugin{},
                    HandTrackingPlugin{true}, OxrActionAttachingPlugin{}, OxrActionBindingPlugin{},
                    OxrActionSyncingPlugin{}, OxrOverlayPlugin{}, OxrSpatialPlugin{},
                    OxrSpacePatchingPlugin{});
  }

  void TearDown() override { EXPECT_EQ(env.validation_messages(), std::vector<std::string>{}); }

  template <class Done>
  bool update_until(Done done, int frames = 200) {
    for (int i = 0; i < frames; ++i) {
      app.update();
      if (done()) return true;
    }
    return false;
  }
  bool run_until_running() {
    return update_until([&] { return app.world().resource<XrState>() == XrState::running(); });
  }
  int calls_of(const std::string& name) {
    const auto calls = env.control().calls();
    return static_cast<int>(std::count(calls.begin(), calls.end(), name));
  }

  test_support::TempFolder folder;
  rt::TestRuntimeEnvironment env;
  app::App app;
};

// One action set with a float action and a pose action, made at start-up like a real user.
struct TestActions {
  std::shared_ptr<ActionSetHandle> set;
  std::shared_ptr<ActionHandle> trigger, aim;
};

void add_action_user(app::App& app, std::vector<OxrSuggestActionBinding> suggestions) {
  app.add_systems(app::Startup, [](World& w) {
    const auto* instance = w.get_resource<OxrInstance>();
    ASSERT_NE(instance, nullptr);
    TestActions a;
    a.set = *create_action_set(*instance, "test_set", "Test Set", 0);
    a.trigger = *create_action(a.set, "right_trigger", "Trigger", XR_ACTION_TYPE_FLOAT_INPUT);
    a.aim = *create_action(a.set, "right_aim_pose", "Aim", XR_ACTION_TYPE_POSE_INPUT);
    w.insert_resource(std::move(a));
  });
  app.add_systems(OxrSendActionBindings, [suggestions](World& w) {
    const auto& a = w.resource<TestActions>();
    for (auto s : suggestions) {
      s.action = s.action == XR_NULL_HANDLE ? a.trigger->action : a.aim->action;
      w.write_message(std::move(s));
    }
  });
  app.add_systems(xr_layer::XrSessionCreated, [](World& w) {
    w.write_message(OxrAttachActionSet{w.resource<TestActions>().set});
  });
  app.add_systems(app::PreUpdate, app::system([](World& w) {
                                    if (auto* a = w.get_resource<TestActions>()) {
                                      w.write_message(OxrSyncActionSet{a->set});
                                    }
                                  })
                                      .before(kOxrActionSetSyncSet)
                                      .run_if(openxr_session_running));
}

float trigger_value(World& w) {
  const auto& a = w.resource<TestActions>();
  const auto& session = w.resource<OxrSession>();
  XrActionStateGetInfo info{XR_TYPE_ACTION_STATE_GET_INFO};
  info.action = a.trigger->action;
  XrActionStateFloat state{XR_TYPE_ACTION_STATE_FLOAT};
  EXPECT_TRUE(XR_SUCCEEDED(session.fns().xrGetActionStateFloat(session.raw(), &info, &state)));
  return state.currentState;
}

TEST_F(XrInputApp, suggestions_go_out_once_per_profile_then_the_set_is_attached_and_synced) {
  if (!engine::render::vulkan_device_available()) ORVELXR_FACILITY_SKIP() << "no Vulkan device";
  test_support::LogCapture logs;
  build();
  const std::string touch = "/interaction_profiles/oculus/touch_controller";
  const std::string simple = "/interaction_profiles/khr/simple_controller";
  // XR_NULL_HANDLE stands for the trigger, anything else for the aim pose.
  add_action_user(
      app, {{XR_NULL_HANDLE, touch, {"/user/hand/right/input/trigger/value"}},
            {reinterpret_cast<XrAction>(1), touch, {"/user/hand/right/input/aim/pose"}},
            {reinterpret_cast<XrAction>(1),
             simple,
             {std::string("/user/hand/right/in\0put", 23), "/user/hand/right/input/aim/pose"}}});
  ASSERT_TRUE(run_until_running());
  ASSERT_TRUE(update_until([&] { return calls_of("xrSyncActions") >= 2; }));

  const auto suggestions = env.control().suggestions();
  ASSERT_EQ(suggestions.size(), 2u);
  const auto& first = suggestions[0].profile == touch ? suggestions[0] : suggestions[1];
  const auto& second = suggestions[0].profile == touch ? suggestions[1] : suggestions[0];
  ASSERT_EQ(first.bindings.size(), 2u);
  EXPECT_EQ(first.bindings[0].second, "/user/hand/right/input/trigger/value");
  EXPECT_EQ(first.bindings[1].second, "/user/hand/right/input/aim/pose");
  ASSERT_EQ(second.bindings.size(), 1u) << "the binding with a NUL never reaches the runtime";
  EXPECT_TRUE(logs.has(kLogger, "error|Unable to convert path: \"" +
                                    std::string("/user/hand/right/in\0put", 23) +
                                    "\"; error: the semantic path character format is invalid"));
  EXPECT_TRUE(logs.has(kLogger, "info|attaching 1 sessions"));
  EXPECT_TRUE(logs.has(kLogger, "info|attached sessions!"));
  EXPECT_EQ(calls_of("xrAttachSessionActionSets"), 1);

  env.control().set_action("right_trigger", rt::ActionValue{0.75f});
  app.update();
  EXPECT_FLOAT_EQ(trigger_value(app.world()), 0.75f);
}

TEST_F(XrInputApp, syncing_a_set_that_was_never_attached_is_a_warning_each_frame) {
  if (!engine::render::vulkan_device_available()) ORVELXR_FACILITY_SKIP() << "no Vulkan device";
  test_support::LogCapture logs;
  build();
  add_action_user(app, {});
  // The attach call is refused, so every sync finds the set unattached.
  env.control().inject_result("xrAttachSessionActionSets", XR_ERROR_RUNTIME_FAILURE);
  ASSERT_TRUE(run_until_running());
  ASSERT_TRUE(update_until([&] { return calls_of("xrSyncActions") >= 2; }));
  EXPECT_TRUE(logs.has(kLogger,
                       "error|Unhandled Error while attaching action sets: the runtime "
                       "failed to handle the function in an unexpected way that is not "
                       "covered by another error result"));
  EXPECT_TRUE(logs.has(kLogger,
                       "warning|error while syncing actionsets: a referenced action set "
                       "is not attached to the session"));
  EXPECT_EQ(calls_of("xrSuggestInteractionProfileBindings"), 0) << "nothing was suggested";
}

// An entity on the aim space of the test actions, kept alive past its wrapper.
Entity spawn_on_aim_space(World& w) {
  auto space = create_action_space(w.resource<OxrSession>(), w.resource<TestActions>().aim);
  EXPECT_TRUE(space.has_value());
  const auto kept = keep_space_alive(std::move(*space));
  EXPECT_TRUE(kept.has_value());
  const Entity e = w.spawn_empty();
  xr_layer::insert_xr_space(w, e, *kept);
  return e;
}

TEST_F(XrInputApp, kept_alive_space_follows_its_pose_until_destroyed_through_a_message) {
  if (!engine::render::vulkan_device_available()) ORVELXR_FACILITY_SKIP() << "no Vulkan device";
  test_support::LogCapture logs;
  build();
  add_action_user(app, {});
  ASSERT_TRUE(run_until_running());
  World& w = app.world();
  const Entity e = spawn_on_aim_space(w);
  EXPECT_TRUE(logs.has(kLogger, "info|Inject Worked, not destroying space"));
  EXPECT_EQ(calls_of("xrDestroySpace"), 0) << "releasing the wrapper destroyed the space";

  rt::ActionValue aim;
  aim.pose = {{0.0f, 0.0f, 0.0f, 2.0f}, {0.1f, 1.2f, -0.3f}};  // twice unit length
  env.control().set_action("right_aim_pose", aim);
  app.update();
  app.update();
  const auto* t = w.get<Transform>(e);
  EXPECT_NEAR(t->translation.y, 1.2f, 1e-6f);
  EXPECT_NEAR(t->rotation.w, 1.0f, 1e-6f) << "the orientation is normalised";
  EXPECT_TRUE(w.get<xr_layer::XrSpaceLocationFlags>(e)->position_tracked);
  EXPECT_EQ(w.get<OxrSpaceLocationFlags>(e)->flags, 0xFu);

  w.write_message(xr_layer::XrDestroySpace{*w.get<xr_layer::XrSpace>(e)});
  w.remove<xr_layer::XrSpace>(e);
  app.update();
  EXPECT_EQ(calls_of("xrDestroySpace"), 1);
}

TEST_F(XrInputApp, location_flags_decide_what_moves_and_what_counts_as_tracked) {
  if (!engine::render::vulkan_device_available()) ORVELXR_FACILITY_SKIP() << "no Vulkan device";
  build();
  add_action_user(app, {});
  ASSERT_TRUE(run_until_running());
  World& w = app.world();
  const Entity e = spawn_on_aim_space(w);
  struct Case {
    XrSpaceLocationFlags flags;
    bool moves, turns, position_tracked, rotation_tracked;
  };
  const Case cases[] = {
      {XR_SPACE_LOCATION_POSITION_VALID_BIT, true, false, false, false},
      {XR_SPACE_LOCATION_POSITION_TRACKED_BIT, false, false, false, false},
      {XR_SPACE_LOCATION_ORIENTATION_VALID_BIT | XR_SPACE_LOCATION_ORIENTATION_TRACKED_BIT, false,
       true, false, true},
      {0xF, true, true, true, true},
  };
  float step = 0.0f;
  for (const auto& c : cases) {
    step += 1.0f;
    w.get_mut<Transform>(e)->translation = {0, 0, 0};
    w.get_mut<Transform>(e)->rotation = {1, 0, 0, 0};
    rt::ActionValue aim;
    aim.pose = {{0.0f, 0.0f, 0.0f, 0.0f}, {step, 0.0f, 0.0f}};  // a zero quaternion
    aim.pose_flags = c.flags;
    env.control().set_action("right_aim_pose", aim);
    app.update();
    app.update();
    const auto* t = w.get<Transform>(e);
    const auto* f = w.get<xr_layer::XrSpaceLocationFlags>(e);
    EXPECT_EQ(t->translation.x == step, c.moves) << "flags " << c.flags;
    // A zero quaternion becomes the identity, never NaN.
    EXPECT_EQ(t->rotation.w, 1.0f) << "flags " << c.flags;
    EXPECT_EQ(f->position_tracked, c.position_tracked) << "flags " << c.flags;
    EXPECT_EQ(f->rotation_tracked, c.rotation_tracked) << "flags " << c.flags;
  }
}

TEST_F(XrInputApp, velocity_without_its_flags_skips_only_that_entity) {
  if (!engine::render::vulkan_device_available()) ORVELXR_FACILITY_SKIP() << "no Vulkan device";
  test_support::LogCapture logs;
  build();
  add_action_user(app, {});
  ASSERT_TRUE(run_until_running());
  World& w = app.world();
  const Entity broken = spawn_on_aim_space(w);
  const Entity sound = spawn_on_aim_space(w);
  xr_layer::insert_xr_velocity(w, broken);
  app.update();
  w.remove<xr_layer::XrSpaceVelocityFlags>(broken);
  rt::ActionValue aim;
  aim.pose.position = {0.0f, 2.0f, 0.0f};
  env.control().set_action("right_aim_pose", aim);
  app.update();
  app.update();
  EXPECT_TRUE(logs.has(kLogger, "error|XrVelocity without XrSpaceVelocityFlags"));
  EXPECT_EQ(w.get<Transform>(broken)->translation.y, 0.0f);
  EXPECT_EQ(w.get<Transform>(sound)->translation.y, 2.0f) << "a later entity was frozen";
}

struct HandCounts {
  int trackers = 0, located_trackers = 0, joints = 0;
};
HandCounts count_hands(World& w) {
  HandCounts c;
  for (auto [e] : w.query<engine::ecs::With<DefaultHandTracker>>()) {
    ++c.trackers;
    c.located_trackers += w.has<OxrHandTracker>(e) ? 1 : 0;
  }
  for (auto [e] : w.query<engine::ecs::With<DefaultHandBone>>()) {
    (void)e;
    ++c.joints;
  }
  return c;
}

Entity joint_of(World& w, xr_layer::HandSide side, xr_layer::HandBone bone) {
  for (auto [e, s, joints] :
       w.query<const xr_layer::HandSide, const xr_layer::XrHandBoneEntities>()) {
    if (s == side) return joints.joints[static_cast<std::size_t>(bone)];
  }
  return Entity{};
}

TEST_F(XrInputApp, default_hands_follow_their_joints_and_untracked_hands_keep_their_poses) {
  if (!engine::render::vulkan_device_available()) ORVELXR_FACILITY_SKIP() << "no Vulkan device";
  build();
  ASSERT_TRUE(run_until_running());
  World& w = app.world();
  const auto counts = count_hands(w);
  EXPECT_EQ(counts.trackers, 2);
  EXPECT_EQ(counts.located_trackers, 2);
  EXPECT_EQ(counts.joints, 52);

  auto hand = rt::hand_at({0.2f, 1.0f, -0.4f}, true);
  hand.joints[5].pose.orientation = {0.0f, 0.0f, 0.0f, 0.0f};
  hand.joints[5].locationFlags &= ~XR_SPACE_LOCATION_POSITION_TRACKED_BIT;
  env.control().set_hand(XR_HAND_LEFT_EXT, hand);
  app.update();
  const Entity tip = joint_of(w, xr_layer::HandSide::Left, xr_layer::HandBone::ThumbTip);
  EXPECT_NEAR(w.get<Transform>(tip)->translation.y, 1.05f, 1e-5f);
  EXPECT_EQ(w.get<Transform>(tip)->rotation.w, 1.0f) << "a zero joint orientation is the identity";
  EXPECT_FALSE(w.get<xr_layer::XrSpaceLocationFlags>(tip)->position_tracked);
  EXPECT_TRUE(w.get<xr_layer::XrSpaceLocationFlags>(tip)->rotation_tracked);
  EXPECT_FLOAT_EQ(w.get<xr_layer::XrHandBoneRadius>(tip)->radius, 0.01f);

  env.control().set_hand(XR_HAND_LEFT_EXT, rt::hand_at({9.0f, 9.0f, 9.0f}, false));
  app.update();
  EXPECT_NEAR(w.get<Transform>(tip)->translation.y, 1.05f, 1e-5f);
  EXPECT_FALSE(w.get<xr_layer::XrSpaceLocationFlags>(tip)->rotation_tracked);
  EXPECT_EQ(w.get<OxrSpaceLocationFlags>(tip)->flags, 0u);
}

TEST_F(XrInputApp, without_the_hand_extension_the_hands_exist_untracked_and_are_never_located) {
  if (!engine::render::vulkan_device_available()) ORVELXR_FACILITY_SKIP() << "no Vulkan device";
  test_support::LogCapture logs;
  build(R"(["XR_KHR_vulkan_enable2"])");
  ASSERT_TRUE(run_until_running());
  for (int i = 0; i < 3; ++i) app.update();
  const auto counts = count_hands(app.world());
  EXPECT_EQ(counts.trackers, 2);
  EXPECT_EQ(counts.located_trackers, 0);
  EXPECT_EQ(logs.count(kLogger,
                       "warning|Handtracking Extension not loaded, Unable to create "
                       "Handtracker!"),
            2);
  EXPECT_EQ(calls_of("xrLocateHandJointsEXT"), 0);
}

// The core validation layer of this SDK checks each chained structure's own next list, so it
// refuses any structure after the graphics binding: overlay sessions run without it.
class XrOverlayApp : public XrInputApp {
 protected:
  XrOverlayApp() : XrInputApp(false) {}
};

TEST_F(XrOverlayApp, overlay_session_carries_one_overlay_structure_and_reports_visibility) {
  if (!engine::render::vulkan_device_available()) ORVELXR_FACILITY_SKIP() << "no Vulkan device";
  build(R"(["XR_KHR_vulkan_enable2", "XR_EXTX_overlay"])", true);
  // Several frames pass before the session is created: the chain still holds one structure.
  ASSERT_TRUE(run_until_running());
  EXPECT_EQ(env.control().overlay_structures(), 1);

  for (const XrBool32 visible : {XR_TRUE, XR_FALSE}) {
    XrEventDataBuffer buffer{XR_TYPE_EVENT_DATA_BUFFER};
    auto* e = reinterpret_cast<XrEventDataMainSessionVisibilityChangedEXTX*>(&buffer);
    e->type = XR_TYPE_EVENT_DATA_MAIN_SESSION_VISIBILITY_CHANGED_EXTX;
    e->visible = visible;
    e->flags = XR_OVERLAY_MAIN_SESSION_ENABLED_COMPOSITION_LAYER_INFO_DEPTH_BIT_EXTX;
    env.control().push_event(buffer);
  }
  app.update();
  std::vector<OxrOverlaySessionMessage> got;
  engine::ecs::MessageCursor<OxrOverlaySessionMessage> cursor;
  for (const auto& m : app.world().messages<OxrOverlaySessionMessage>()->read(cursor)) {
    got.push_back(m);
  }
  ASSERT_EQ(got.size(), 2u);
  EXPECT_TRUE(got[0].visible);
  EXPECT_FALSE(got[1].visible);
  EXPECT_EQ(got[0].flags, 1u);
}

TEST_F(XrInputApp, without_the_overlay_extension_the_session_has_no_overlay_structure) {
  if (!engine::render::vulkan_device_available()) ORVELXR_FACILITY_SKIP() << "no Vulkan device";
  build();
  ASSERT_TRUE(run_until_running());
  EXPECT_EQ(env.control().overlay_structures(), 0);
}

}  // namespace
}  // namespace openxr_layer
