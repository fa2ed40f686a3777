// The controllers on our OpenXR test runtime, with a real X11 window under Xvfb on a panel: the
// scripted aim pose moves the laser pointer, the scripted trigger clicks the window at the
// pixel under the laser, and the scripted hand joints reach the hand entities.

#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <glm/gtc/quaternion.hpp>

#include "engine/assets/asset_plugin.h"
#include "engine/mesh/mesh_plugin.h"
#include "engine/render/material.h"
#include "engine/render/offscreen.h"
#include "engine/render/visibility.h"
#include "engine/transform/transform.h"
#include "platform/linux/xtest_injector.h"
#include "shared/test_support/click_window.h"
#include "shared/test_support/facility.h"
#include "shared/test_support/png_file.h"
#include "shared/test_support/temp_folder.h"
#include "shared/test_support/xvfb_server.h"
#include "xr/test_runtime/test_runtime_client.h"
#include "xr/xr_group.h"
#include "xr_stage/data/video_renderer_info.h"
#include "xr_stage/stage_plugins/openxr_controller.h"
#include "xr_stage/stage_plugins/openxr_controller/controller_actions.h"

namespace xr_stage::stage_plugins::openxr_controller {
namespace {

using engine::ecs::World;
using engine::transform::Transform;
namespace rt = xr::test_runtime;

void save_side_by_side(const rt::SubmittedFrame& f, const std::string& name) {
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

TEST(ControllerOnTestRuntime, scripted_laser_clicks_an_x11_window_at_the_hit_pixel) {
  if (!engine::render::vulkan_device_available()) ORVELXR_FACILITY_SKIP() << "no Vulkan device";
  if (!test_support::XvfbServer::installed()) ORVELXR_FACILITY_SKIP() << "no Xvfb";
  auto server = test_support::XvfbServer::start();
  ASSERT_TRUE(server);
  test_support::DisplayEnvironment on_server(*server);
  test_support::ClickWindow target(server->display(), 50, 60, 320, 200, "laser target");
  ASSERT_TRUE(target.ok());
  auto xtest = platform::x11::make_input_injector();
  ASSERT_TRUE(xtest) << xtest.error().text;
  platform::set_input_injector(*xtest);

  test_support::TempFolder folder;
  rt::TestRuntimeEnvironment env(folder.path());
  ASSERT_TRUE(env.control().configure(
      R"({"views": [{"width": 240, "height": 180}, {"width": 240, "height": 180}],
          "extensions": ["XR_KHR_vulkan_enable2", "XR_EXT_hand_tracking"],
          "hands": {"left": {"active": true, "position": [-0.2, -0.3, -0.5]}}})",
      nullptr));

  engine::app::App app;
  app.add_plugins(engine::assets::AssetPlugin{}, engine::transform::TransformPlugin{},
                  xr::XrSessionPlugin{true});
  xr::OxrInitPlugin init;
  init.settings.app_info = {"OrvelXR", 0, 0, 1};
  init.settings.requested.enable(XR_EXT_HAND_TRACKING_EXTENSION_NAME);
  init.gpu_settings.validation = true;
  app.add_plugins(std::move(init), xr::OxrEventsPlugin{},
                  xr::OxrReferenceSpacePlugin{XR_REFERENCE_SPACE_TYPE_STAGE}, xr::OxrRenderPlugin{},
                  xr::HandTrackingPlugin{true}, xr::OxrActionAttachingPlugin{},
                  xr::OxrActionBindingPlugin{}, xr::OxrActionSyncingPlugin{},
                  xr::OxrOverlayPlugin{}, xr::OxrSpatialPlugin{}, xr::OxrSpacePatchingPlugin{},
                  OpenXrControllerPlugin{});

  // A 1.6 × 1 panel 2 m ahead showing the window, with the half turn about x every panel has.
  World& w = app.world();
  data::VideoRendererInfo info;
  info.rendering_window.id = static_cast<std::uint32_t>(target.id());
  info.rendering_window.width = 320;
  info.rendering_window.height = 200;
  info.rendering_window.window_type = common_kox::data::rendering_window_type::PickedTarget{true};
  info.size = {1.6f, 1.0f};
  info.mesh = w.resource_mut<engine::assets::Assets<engine::mesh::Mesh>>().add(
      engine::mesh::rectangle(1.6f, 1.0f));
  engine::render::StandardMaterial grey;
  grey.base_color = engine::render::Color::rgba(0.45f, 0.45f, 0.5f, 1.0f);
  grey.unlit = true;
  grey.double_sided = true;
  const auto material =
      w.resource_mut<engine::assets::Assets<engine::render::StandardMaterial>>().add(grey);
  Transform panel_place = Transform::from_xyz(0, 0, -2);
  panel_place.rotation = glm::angleAxis(3.14159265f, glm::vec3(1, 0, 0));
  w.spawn(info, engine::mesh::Mesh3d{info.mesh},
          engine::render::MeshMaterial3d<engine::render::StandardMaterial>{material}, panel_place,
          engine::transform::GlobalTransform{});

  // The right controller held right of the eyes, aimed at panel point (0.4, -0.25) (world
  // (0.4, 0.25)): 3/4 across and a quarter down from the top, pixel (240, 50) of the window.
  rt::ActionValue aim;
  aim.pose = {{0.0f, 0.0f, 0.0f, 1.0f}, {0.4f, 0.25f, -0.3f}};
  env.control().set_action("right_aim_pose", aim);

  auto update_until = [&](auto done) {
    for (int i = 0; i < 300; ++i) {
      app.update();
      if (done()) return true;
    }
    return false;
  };
  ASSERT_TRUE(update_until([&] {
    for (auto [e, p, t] : w.query<const XrControllerPointer, const Transform>()) {
      (void)e;
      if (p.hand == ControllerHand::Right && t.translation.x > 0.39f) return true;
    }
    return false;
  })) << "the right pointer did not follow its aim pose";
  app.update();
  // The left controller is not in hand: its pointer stays out of sight.
  for (auto [e, p, v] : w.query<const XrControllerPointer, const engine::render::Visibility>()) {
    (void)e;
    EXPECT_EQ(v == engine::render::Visibility::Hidden, p.hand == ControllerHand::Left);
  }

  env.control().set_action("right_trigger", rt::ActionValue{1.0f});
  for (int i = 0; i < 3; ++i) app.update();
  const auto press = target.next_press();
  ASSERT_TRUE(press) << "the window got no press";
  EXPECT_EQ(press->x, 240);
  EXPECT_EQ(press->y, 50);
  env.control().set_action("right_trigger", rt::ActionValue{0.0f});
  for (int i = 0; i < 3; ++i) app.update();
  EXPECT_TRUE(target.next_release());

  // The scripted hand joints reached the left hand's joint entities.
  bool wrist_seen = false;
  for (auto [e, bone, t] : w.query<const xr_layer::HandBone, const Transform>()) {
    if (bone == xr_layer::HandBone::Wrist && w.has<xr_layer::LeftHand>(e)) {
      wrist_seen = true;
      EXPECT_NEAR(t.translation.y, -0.29f, 1e-5f);
      EXPECT_NEAR(t.translation.z, -0.5f, 1e-5f);
    }
  }
  EXPECT_TRUE(wrist_seen);

  const auto frame = env.control().last_frame();
  ASSERT_TRUE(frame && frame->has_projection);
  save_side_by_side(*frame, "xr_controller_laser_on_window_panel.png");
  EXPECT_EQ(env.validation_messages(), std::vector<std::string>{});
  platform::set_input_injector(nullptr);
}

}  // namespace
}  // namespace xr_stage::stage_plugins::openxr_controller
