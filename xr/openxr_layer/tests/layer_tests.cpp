// The layer in an app against our test runtime, under the OpenXR core validation layer and the
// Vulkan validation layer: any message of either fails the test.

#include <algorithm>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <glm/gtc/quaternion.hpp>

#include "engine/assets/asset_plugin.h"
#include "engine/mesh/mesh.h"
#include "engine/render/gpu.h"
#include "engine/render/material.h"
#include "engine/render/offscreen.h"
#include "engine/render/render_plugin.h"
#include "engine/transform/transform.h"
#include "shared/test_support/facility.h"
#include "shared/test_support/log_capture.h"
#include "shared/test_support/png_file.h"
#include "shared/test_support/temp_folder.h"
#include "xr/openxr_layer/init.h"
#include "xr/openxr_layer/poll_events.h"
#include "xr/openxr_layer/reference_space.h"
#include "xr/openxr_layer/render.h"
#include "xr/test_runtime/test_runtime_client.h"
#include "xr/xr_layer/camera.h"
#include "xr/xr_layer/session.h"

namespace openxr_layer {
namespace {

using engine::ecs::World;
using xr_layer::XrState;
namespace render = engine::render;

constexpr const char* kLogger = "openxr_layer";

class XrLayerApp : public ::testing::Test {
 protected:
  void build(const std::string& config) {
    ASSERT_TRUE(env.control().configure(config, nullptr));
    app.add_plugins(engine::assets::AssetPlugin{}, engine::transform::TransformPlugin{},
                    xr_layer::XrSessionPlugin{true});
    OxrInitPlugin init;
    init.settings.app_info = {"OrvelXR", 0, 0, 1};
    init.settings.requested.enable(XR_EXT_HAND_TRACKING_EXTENSION_NAME);
    init.gpu_settings.validation = true;
    app.add_plugins(std::move(init), OxrEventsPlugin{},
                    OxrReferenceSpacePlugin{XR_REFERENCE_SPACE_TYPE_STAGE}, OxrRenderPlugin{});
  }

  void TearDown() override {
    if (const auto* device = app.world().get_resource<render::RenderDevice>();
        device && device->renderer) {
      for (const auto& m : device->renderer->gpu().validation_messages()) ADD_FAILURE() << m;
      EXPECT_EQ(device->renderer->gpu().validation_message_count(), 0u);
    }
    EXPECT_EQ(env.validation_messages(), std::vector<std::string>{});
  }

  // A red unlit quad 2 m ahead of the tracking origin.
  void spawn_panel() {
    World& w = app.world();
    auto mesh = w.resource_mut<engine::assets::Assets<engine::mesh::Mesh>>().add(
        engine::mesh::rectangle(1.0f, 1.0f));
    render::StandardMaterial red;
    red.base_color = render::Color::rgba(1, 0, 0, 1);
    red.unlit = true;
    auto material = w.resource_mut<engine::assets::Assets<render::StandardMaterial>>().add(red);
    w.spawn(engine::mesh::Mesh3d{mesh}, render::MeshMaterial3d<render::StandardMaterial>{material},
            engine::transform::Transform::from_xyz(0, 0, -2), engine::transform::GlobalTransform{});
  }

  template <class Done>
  bool update_until(Done done, int frames = 300) {
    for (int i = 0; i < frames; ++i) {
      app.update();
      if (done()) return true;
    }
    return false;
  }

  XrState state() { return app.world().resource<XrState>(); }

  test_support::TempFolder folder;
  xr::test_runtime::TestRuntimeEnvironment env{folder.path()};
  engine::app::App app;
};

const std::uint8_t* pixel(const xr::test_runtime::SubmittedFrame& f, std::uint32_t layer,
                          std::uint32_t x, std::uint32_t y) {
  return &f.layers.at(layer)[(static_cast<std::size_t>(y) * f.width + x) * 4];
}

bool is_red(const std::uint8_t* p) { return p[0] > 240 && p[1] < 15 && p[2] < 15; }

void save_side_by_side(const xr::test_runtime::SubmittedFrame& f, const std::string& name) {
  std::vector<std::uint8_t> rgba;
  for (std::uint32_t y = 0; y < f.height; ++y) {
    for (std::uint32_t l = 0; l < f.layers.size(); ++l) {
      const auto* row = &f.layers[l][static_cast<std::size_t>(y) * f.width * 4];
      rgba.insert(rgba.end(), row, row + f.width * 4);
    }
  }
  test_support::save_png(test_support::screenshot_path(name),
                         f.width * static_cast<std::uint32_t>(f.layers.size()), f.height, rgba);
}

TEST_F(XrLayerApp, session_runs_renders_both_eyes_into_the_swapchain_and_ends_in_order) {
  if (!render::vulkan_device_available())
    ORVELXR_FACILITY_SKIP() << "no Vulkan device on this machine";
  test_support::LogCapture logs;
  build(R"({"views": [{"width": 64, "height": 48}, {"width": 64, "height": 48}]})");
  ASSERT_TRUE(app.world().has_resource<OxrInstance>()) << "the instance was not created";
  spawn_panel();
  // The left eye looks a little to the left, the right eye a little to the right: the panel
  // sits right of centre in the left image and left of centre in the right one.
  xr::test_runtime::ViewPose left, right;
  left.orientation = {0.0f, 0.0998334f, 0.0f, 0.9950042f};  // +0.2 rad about y: turned left
  right.orientation = {0.0f, -0.0998334f, 0.0f, 0.9950042f};
  env.control().set_views({left, right},
                          XR_VIEW_STATE_ORIENTATION_VALID_BIT | XR_VIEW_STATE_POSITION_VALID_BIT);

  ASSERT_TRUE(update_until([&] {
    const auto f = env.control().last_frame();
    return f && f->has_projection && is_red(pixel(*f, 0, 40, 24)) && is_red(pixel(*f, 1, 24, 24));
  })) << "no frame showed the panel in both eyes";
  EXPECT_EQ(state(), XrState::running());
  EXPECT_TRUE(logs.has(kLogger, "info|entered XR state FOCUSED"));
  EXPECT_TRUE(logs.has(kLogger, "info|XrCamera resolution: [64, 48]"));

  const auto f = *env.control().last_frame();
  save_side_by_side(f, "xr_layer_submitted_eyes.png");
  ASSERT_EQ(f.views.size(), 2u);
  EXPECT_EQ(f.views[0].subImage.imageArrayIndex, 0u);
  EXPECT_EQ(f.views[1].subImage.imageArrayIndex, 1u);
  EXPECT_FLOAT_EQ(f.views[0].pose.orientation.y, left.orientation.y);
  EXPECT_EQ(f.format, VK_FORMAT_R8G8B8A8_SRGB);
  // Where the views say: the panel's centre is off centre, to opposite sides in the two eyes.
  EXPECT_FALSE(is_red(pixel(f, 0, 20, 24)));
  EXPECT_FALSE(is_red(pixel(f, 1, 44, 24)));
  EXPECT_FALSE(is_red(pixel(f, 0, 2, 2)));  // the clear colour around it

  // Exit: the runtime stops the session, it ends, and it is destroyed on both sides.
  app.world().write_message(xr_layer::XrRequestExitMessage{});
  bool destroyed = false;
  app.add_systems(engine::app::Last, [&destroyed](World& w) {
    if (!w.read_messages<xr_layer::XrSessionDestroyedMessage>().empty()) destroyed = true;
  });
  ASSERT_TRUE(update_until([&] { return destroyed; }, 20));
  EXPECT_EQ(state(), XrState::available());
  EXPECT_FALSE(app.world().has_resource<OxrSession>());
  EXPECT_FALSE(app.world().has_resource<OxrSwapchain>());
  const auto calls = env.control().calls();
  auto position = [&](const char* name) {
    return std::find(calls.begin(), calls.end(), name) - calls.begin();
  };
  EXPECT_LT(position("xrRequestExitSession"), position("xrEndSession"));
  EXPECT_LT(position("xrEndSession"), position("xrDestroySwapchain"));
  EXPECT_LT(position("xrDestroySwapchain"), position("xrDestroySession"));
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "xrCreateSession"), 1);
}

TEST_F(XrLayerApp, eye_cameras_are_placed_through_the_tracking_root_just_before_drawing) {
  if (!render::vulkan_device_available())
    ORVELXR_FACILITY_SKIP() << "no Vulkan device on this machine";
  build("{}");
  xr::test_runtime::ViewPose at_x;
  at_x.position = {1.0f, 0.0f, 0.0f};
  env.control().set_views({at_x, at_x},
                          XR_VIEW_STATE_ORIENTATION_VALID_BIT | XR_VIEW_STATE_POSITION_VALID_BIT);
  World& w = app.world();
  const auto root = w.resource<xr_layer::TrackingRootRes>().entity;
  auto& transform = *w.get_mut<engine::transform::Transform>(root);
  transform.translation = {1.0f, 2.0f, 3.0f};
  transform.rotation = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
  ASSERT_TRUE(update_until([&] { return env.control().frames_ended() >= 3; }));
  int cameras = 0;
  for (auto [e, cam, global] :
       w.query<const xr_layer::XrCamera, const engine::transform::GlobalTransform>()) {
    (void)e;
    ++cameras;
    // (1, 0, 0) turned +90° about y is (0, 0, −1), then the root's translation.
    const glm::vec3 at = global.translation();
    EXPECT_NEAR(at.x, 1.0f, 1e-5f) << cam.view_index;
    EXPECT_NEAR(at.y, 2.0f, 1e-5f) << cam.view_index;
    EXPECT_NEAR(at.z, 2.0f, 1e-5f) << cam.view_index;
  }
  EXPECT_EQ(cameras, 2);
  // The main side keeps the pose in tracking space.
  for (auto [e, cam, local] :
       w.query<const xr_layer::XrCamera, const engine::transform::Transform>()) {
    (void)e;
    (void)cam;
    EXPECT_EQ(local.translation, glm::vec3(1.0f, 0.0f, 0.0f));
  }
}

TEST_F(XrLayerApp, frames_that_should_not_render_touch_no_swapchain_and_end_with_no_layer) {
  if (!render::vulkan_device_available())
    ORVELXR_FACILITY_SKIP() << "no Vulkan device on this machine";
  build(R"({"script": "manual"})");
  ASSERT_TRUE(app.world().has_resource<OxrInstance>());
  app.update();
  app.update();  // the session exists
  env.control().push_session_state(XR_SESSION_STATE_READY);
  app.update();
  app.update();  // begun
  env.control().push_session_state(XR_SESSION_STATE_SYNCHRONIZED);
  ASSERT_TRUE(update_until([&] { return env.control().frames_ended() >= 3; }, 10));
  const auto f = env.control().last_frame();
  ASSERT_TRUE(f);
  EXPECT_EQ(f->layer_count, 0u);
  const auto calls = env.control().calls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "xrAcquireSwapchainImage"), 0);
  EXPECT_GE(std::count(calls.begin(), calls.end(), "xrBeginFrame"), 3);
}

TEST_F(XrLayerApp, failed_end_frame_is_logged_once_and_the_next_frame_goes_on) {
  if (!render::vulkan_device_available())
    ORVELXR_FACILITY_SKIP() << "no Vulkan device on this machine";
  test_support::LogCapture logs;
  build("{}");
  ASSERT_TRUE(update_until([&] { return env.control().frames_ended() >= 2; }));
  const auto ended = env.control().frames_ended();
  env.control().inject_result("xrEndFrame", XR_ERROR_RUNTIME_FAILURE);
  ASSERT_TRUE(update_until([&] { return env.control().frames_ended() >= ended + 2; }, 10));
  EXPECT_EQ(logs.count(kLogger,
                       "error|Failed to end frame stream: OpenXR error: XR_ERROR_RUNTIME_FAILURE"),
            1u);
  EXPECT_EQ(state(), XrState::running());
}

TEST_F(XrLayerApp, missing_hand_tracking_is_warned_about_and_left_out) {
  if (!render::vulkan_device_available())
    ORVELXR_FACILITY_SKIP() << "no Vulkan device on this machine";
  test_support::LogCapture logs;
  build(R"({"extensions": ["XR_KHR_vulkan_enable2"], "system_name": ""})");
  EXPECT_TRUE(logs.has(kLogger,
                       "warning|Extension \"XR_EXT_hand_tracking\" not available in the current "
                       "OpenXR runtime. Disabling extension."));
  EXPECT_TRUE(logs.has(kLogger, "info|Using system: <unnamed>"));
  ASSERT_TRUE(app.world().has_resource<OxrEnabledExtensions>());
  EXPECT_FALSE(app.world().resource<OxrEnabledExtensions>().extensions.contains(
      XR_EXT_HAND_TRACKING_EXTENSION_NAME));
}

TEST_F(XrLayerApp, failed_begin_leaves_the_session_unstarted_and_runs_no_post_begin_step) {
  if (!render::vulkan_device_available())
    ORVELXR_FACILITY_SKIP() << "no Vulkan device on this machine";
  test_support::LogCapture logs;
  build("{}");
  int post_begin = 0;
  app.add_systems(xr_layer::XrPostSessionBegin, [&post_begin](World&) { ++post_begin; });
  env.control().inject_result("xrBeginSession", XR_ERROR_RUNTIME_FAILURE);
  for (int i = 0; i < 5; ++i) app.update();
  EXPECT_TRUE(logs.has(kLogger, "error|Failed to begin session: XR_ERROR_RUNTIME_FAILURE"));
  EXPECT_FALSE(app.world().resource<OxrSessionStarted>().started);
  EXPECT_EQ(post_begin, 0);
  const auto calls = env.control().calls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "xrWaitFrame"), 0);
}

TEST_F(XrLayerApp, failed_poll_is_reported_once_and_the_renderer_goes_on) {
  if (!render::vulkan_device_available())
    ORVELXR_FACILITY_SKIP() << "no Vulkan device on this machine";
  test_support::LogCapture logs;
  build("{}");
  app.update();
  auto polls = [&] {
    const auto calls = env.control().calls();
    return std::count(calls.begin(), calls.end(), "xrPollEvent");
  };
  const auto before = polls();
  env.control().inject_result("xrPollEvent", XR_ERROR_INSTANCE_LOST, 100);
  for (int i = 0; i < 5; ++i) app.update();
  EXPECT_EQ(logs.count(kLogger, "error|Failed to poll event: XR_ERROR_INSTANCE_LOST"), 1u);
  EXPECT_EQ(polls(), before + 1);  // the failed poll was the last
  EXPECT_TRUE(app.world().has_resource<render::RenderDevice>());
}

TEST_F(XrLayerApp, lost_session_is_destroyed_without_an_end_and_the_frame_loop_stops) {
  if (!render::vulkan_device_available())
    ORVELXR_FACILITY_SKIP() << "no Vulkan device on this machine";
  build("{}");
  ASSERT_TRUE(update_until([&] { return env.control().frames_ended() >= 2; }));
  env.control().push_session_state(XR_SESSION_STATE_LOSS_PENDING);
  for (int i = 0; i < 4; ++i) app.update();
  EXPECT_EQ(state(), XrState::available());
  EXPECT_FALSE(app.world().has_resource<OxrSession>());
  const auto ended = env.control().frames_ended();
  for (int i = 0; i < 3; ++i) app.update();
  EXPECT_EQ(env.control().frames_ended(), ended);
  const auto calls = env.control().calls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "xrEndSession"), 0);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "xrDestroySession"), 1);
}

TEST_F(XrLayerApp, image_waits_that_time_out_are_tried_again_and_failed_frame_calls_end_the_loop) {
  if (!render::vulkan_device_available())
    ORVELXR_FACILITY_SKIP() << "no Vulkan device on this machine";
  test_support::LogCapture logs;
  build("{}");
  ASSERT_TRUE(update_until([&] { return env.control().frames_ended() >= 2; }));
  env.control().inject_result("xrWaitSwapchainImage", XR_TIMEOUT_EXPIRED, 2);
  const auto ended = env.control().frames_ended();
  app.update();
  EXPECT_EQ(env.control().frames_ended(), ended + 1);  // the frame went on after two slices

  env.control().inject_result("xrAcquireSwapchainImage", XR_ERROR_RUNTIME_FAILURE);
  ASSERT_TRUE(update_until([&] { return state() == XrState::available(); }, 20));
  EXPECT_TRUE(
      logs.has(kLogger, "error|Failed to acquire image: OpenXR error: XR_ERROR_RUNTIME_FAILURE"));
  const auto calls = env.control().calls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "xrRequestExitSession"), 1);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "xrDestroySession"), 1);
}

TEST_F(XrLayerApp, lost_events_are_counted_in_a_warning_and_unknown_events_reach_no_handler) {
  if (!render::vulkan_device_available())
    ORVELXR_FACILITY_SKIP() << "no Vulkan device on this machine";
  test_support::LogCapture logs;
  build(R"({"script": "manual"})");
  std::vector<XrStructureType> seen;
  add_oxr_event_handler(app, [&seen](World&, const OxrEventIn& in) { seen.push_back(in.type); });
  XrEventDataBuffer lost{XR_TYPE_EVENT_DATA_BUFFER};
  reinterpret_cast<XrEventDataEventsLost&>(lost) = {XR_TYPE_EVENT_DATA_EVENTS_LOST, nullptr, 3};
  XrEventDataBuffer unknown{static_cast<XrStructureType>(777000)};
  env.control().push_event(lost);
  env.control().push_event(unknown);
  env.control().push_event(lost);
  app.update();
  EXPECT_EQ(logs.count(kLogger, "warning|lost 3 XR events"), 2u);
  EXPECT_EQ(seen, (std::vector<XrStructureType>{XR_TYPE_EVENT_DATA_EVENTS_LOST,
                                                XR_TYPE_EVENT_DATA_EVENTS_LOST}));
}

TEST_F(XrLayerApp, vulkan_requirements_outside_1_2_refuse_the_runtime_with_their_bounds) {
  struct Case {
    const char* config;
    const char* line;
  };
  const std::vector<Case> cases = {
      {R"({"vulkan": {"min": [1, 3, 0], "max": [1, 3, 5]}})",
       "error|OpenXR runtime requires Vulkan version > 1.3.0, < 2.0.0"},
      {R"({"vulkan": {"min": [0, 1, 0], "max": [0, 9, 0]}})",
       "error|OpenXR runtime requires Vulkan version > 0.1.0, < 1.0.0"},
  };
  for (const auto& c : cases) {
    test_support::LogCapture logs;
    engine::app::App app;
    ASSERT_TRUE(env.control().configure(c.config, nullptr));
    app.add_plugins(engine::transform::TransformPlugin{}, xr_layer::XrSessionPlugin{true},
                    OxrInitPlugin{});
    EXPECT_TRUE(logs.has(kLogger, c.line)) << c.config;
    EXPECT_TRUE(logs.has(kLogger,
                         "error|Failed to initialize openxr: Could not meet graphics requirements "
                         "for platform. See console for details"))
        << c.config;
    EXPECT_EQ(app.world().resource<XrState>(), XrState::unavailable());
  }
}

TEST_F(XrLayerApp, the_runtime_device_gets_every_adapter_feature_and_clamped_buffer_limits) {
  if (!render::vulkan_device_available()) ORVELXR_FACILITY_SKIP() << "no Vulkan device";
  test_support::LogCapture logs({kLogger});
  build("{}");
  const auto* device = app.world().get_resource<render::RenderDevice>();
  ASSERT_TRUE(device && device->renderer) << "no renderer device";
  const render::Gpu& gpu = device->renderer->gpu();

  VkPhysicalDeviceFeatures offered{};
  vkGetPhysicalDeviceFeatures(gpu.physical_device(), &offered);
  EXPECT_EQ(std::memcmp(&gpu.enabled_features(), &offered, sizeof(offered)), 0)
      << "the device was not created with all the adapter's features";
  EXPECT_EQ(gpu.enabled_features().samplerAnisotropy, offered.samplerAnisotropy);

  const render::GpuLimits ceiling{4294967295u, 4294967292u, 4294967295u};
  const auto& limits = gpu.limits();
  EXPECT_GT(limits.max_uniform_buffer_binding_size, 0u);
  EXPECT_EQ(limits.max_uniform_buffer_binding_size,
            std::min<std::uint64_t>(gpu.properties().limits.maxUniformBufferRange,
                                    ceiling.max_uniform_buffer_binding_size));
  EXPECT_LE(limits.max_storage_buffer_binding_size, ceiling.max_storage_buffer_binding_size);
  EXPECT_LE(limits.max_buffer_size, ceiling.max_buffer_size);

  const auto lines = logs.of(kLogger);
  auto logged = [&](const std::string& start) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.rfind(start, 0) == 0; });
  };
  EXPECT_TRUE(logged("debug|Adapter features: "));
  EXPECT_TRUE(logged(fmt::format(
      "debug|Clamped limits: max_uniform_buffer_binding_size {}, max_storage_buffer_binding_size "
      "{}, max_buffer_size {}",
      limits.max_uniform_buffer_binding_size, limits.max_storage_buffer_binding_size,
      limits.max_buffer_size)));
}

TEST(GpuLimits, each_limit_is_lowered_to_its_ceiling_and_never_raised) {
  const render::GpuLimits ceiling{4294967295u, 4294967292u, 4294967295u};
  struct Case {
    render::GpuLimits in, out;
  };
  const std::uint64_t big = 1ull << 40;
  const std::vector<Case> cases = {
      {{big, big, big}, ceiling},
      {{65536, 4294967295u, big}, {65536, 4294967292u, 4294967295u}},
      {{1, 2, 3}, {1, 2, 3}},
  };
  for (const auto& c : cases) EXPECT_EQ(render::clamp_limits(c.in, ceiling), c.out);
}

TEST_F(XrLayerApp, runtime_without_the_vulkan_binding_leaves_xr_unavailable_and_still_renders) {
  test_support::LogCapture logs;
  build(R"({"extensions": ["XR_KHR_vulkan_enable"]})");
  EXPECT_TRUE(
      logs.has(kLogger, "error|Failed to initialize openxr: No compatible backend available"));
  EXPECT_EQ(state(), XrState::unavailable());
  EXPECT_FALSE(app.world().has_resource<OxrInstance>());
  EXPECT_TRUE(app.is_plugin_added<render::RenderPlugin>());
  app.update();
  EXPECT_TRUE(env.control().calls().size() < 10);  // no session was ever asked for
}

TEST_F(XrLayerApp, a_start_that_found_no_backend_leaves_nothing_to_the_next_start) {
  if (!render::vulkan_device_available()) ORVELXR_FACILITY_SKIP() << "no Vulkan device";
  {
    engine::app::App failed;
    ASSERT_TRUE(env.control().configure(R"({"extensions": ["XR_KHR_vulkan_enable"]})", nullptr));
    failed.add_plugins(engine::transform::TransformPlugin{}, xr_layer::XrSessionPlugin{true},
                       OxrInitPlugin{});
    ASSERT_EQ(failed.world().resource<XrState>(), XrState::unavailable());
  }
  // The runtime offers the binding now; the next start must see it as it is now.
  build("{}");
  EXPECT_TRUE(app.world().has_resource<OxrInstance>());
}

TEST_F(XrLayerApp, frames_without_an_xr_frame_wait_for_their_slot_and_xr_frames_do_not) {
  if (!render::vulkan_device_available())
    ORVELXR_FACILITY_SKIP() << "no Vulkan device on this machine";
  build("{}");
  int idle_waits = 0;
  app.world().resource_mut<XrIdlePacing>().wait_until = [&](auto) { ++idle_waits; };
  app.world().resource_mut<XrIdlePacing>().period = std::chrono::hours(1);
  app.update();
  app.update();  // no session yet: both frames are paced here
  EXPECT_GE(idle_waits, 1);
  ASSERT_TRUE(update_until([&] { return env.control().frames_ended() >= 1; }));
  const int before = idle_waits;
  for (int i = 0; i < 3; ++i) app.update();
  EXPECT_EQ(idle_waits, before);  // the runtime's frame wait paces these
}

TEST_F(XrLayerApp, an_empty_backend_preference_leaves_no_backend) {
  test_support::LogCapture logs;
  ASSERT_TRUE(env.control().configure("{}", nullptr));
  engine::app::App app;
  OxrInitPlugin init;
  init.settings.backend_preference = std::vector<GraphicsBackend>{};
  app.add_plugins(engine::transform::TransformPlugin{}, xr_layer::XrSessionPlugin{true},
                  std::move(init));
  EXPECT_TRUE(
      logs.has(kLogger, "error|Failed to initialize openxr: No compatible backend available"));
  EXPECT_EQ(app.world().resource<XrState>(), XrState::unavailable());
}

TEST_F(XrLayerApp, without_openxr_a_manual_configuration_gives_the_fallback_device_or_says_why) {
  if (!render::vulkan_device_available())
    ORVELXR_FACILITY_SKIP() << "no Vulkan device on this machine";
  struct Case {
    std::vector<std::string> device_exts;
    bool fallback_fails;
  };
  for (const auto& c : std::vector<Case>{{{"VK_KHR_external_memory_fd"}, false},
                                         {{"VK_ORVELXR_no_such_extension"}, true}}) {
    test_support::LogCapture logs({kLogger});
    engine::app::App app;
    ASSERT_TRUE(env.control().configure(R"({"extensions": ["XR_KHR_vulkan_enable"]})", nullptr));
    app.insert_resource(OxrManualGraphicsConfig{{}, c.device_exts});
    app.add_plugins(engine::transform::TransformPlugin{}, xr_layer::XrSessionPlugin{true},
                    OxrInitPlugin{});
    EXPECT_FALSE(app.world().has_resource<OxrManualGraphicsConfig>());
    EXPECT_EQ(app.world().resource<XrState>(), XrState::unavailable());
    const auto* device = app.world().get_resource<render::RenderDevice>();
    ASSERT_TRUE(device && device->renderer) << c.device_exts.front();
    bool said_why = false;
    for (const auto& line : logs.of(kLogger)) {
      said_why =
          said_why || line.starts_with("error|Failed to initialize custom fallback graphics: ");
    }
    EXPECT_EQ(said_why, c.fallback_fails) << c.device_exts.front();
    if (c.fallback_fails) continue;
    // The fallback opens its device as the runtime path does.
    const render::Gpu& gpu = device->renderer->gpu();
    VkPhysicalDeviceFeatures offered{};
    vkGetPhysicalDeviceFeatures(gpu.physical_device(), &offered);
    EXPECT_EQ(std::memcmp(&gpu.enabled_features(), &offered, sizeof(offered)), 0)
        << "the fallback device was not created with all the adapter's features";
    EXPECT_EQ(gpu.queue_family(), 0u);
    EXPECT_LE(gpu.limits().max_storage_buffer_binding_size, 4294967292u);
    EXPECT_LE(gpu.limits().max_buffer_size, 4294967295u);
    EXPECT_TRUE(logs.has(
        kLogger,
        fmt::format("debug|Clamped limits: max_uniform_buffer_binding_size {}, "
                    "max_storage_buffer_binding_size {}, max_buffer_size {}",
                    gpu.limits().max_uniform_buffer_binding_size,
                    gpu.limits().max_storage_buffer_binding_size, gpu.limits().max_buffer_size)));
  }
}

TEST(FallbackDevice, kinds_are_tried_by_rank_and_equal_kinds_in_enumeration_order) {
  struct Case {
    std::vector<VkPhysicalDeviceType> types;
    std::vector<std::size_t> order;
  };
  const auto cpu = VK_PHYSICAL_DEVICE_TYPE_CPU, discrete = VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU,
             integrated = VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU,
             virt = VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU, other = VK_PHYSICAL_DEVICE_TYPE_OTHER;
  const auto unknown = static_cast<VkPhysicalDeviceType>(99);
  const std::vector<Case> cases = {
      {{cpu, integrated, discrete}, {2, 1, 0}},
      {{unknown, cpu, virt, other}, {3, 2, 1, 0}},
      {{cpu, cpu, integrated, cpu}, {2, 0, 1, 3}},
      {{}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(fallback_device_order(c.types), c.order);
}

}  // namespace
}  // namespace openxr_layer
