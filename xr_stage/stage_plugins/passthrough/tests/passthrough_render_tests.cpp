#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "engine/render/camera.h"
#include "engine/render/offscreen.h"
#include "engine/transform/transform.h"
#include "engine/ui/ui.h"
#include "platform/fake/fake_cameras.h"
#include "shared/persistent_store/persistent_store.h"
#include "shared/test_support/facility.h"
#include "shared/test_support/scoped_facility.h"
#include "shared/test_support/temp_folder.h"
#include "xr_stage/data/app_settings.h"
#include "xr_stage/data/app_state.h"
#include "xr_stage/data/ar_space_args.h"
#include "xr_stage/data/hand_tracking_settings.h"
#include "xr_stage/stage_plugins/passthrough/passthrough.h"
#include "xr_stage/stage_plugins/passthrough/passthrough_hand_tracking.h"
#include "xr_stage/stage_plugins/passthrough/tests/scripted_detector.h"
#include "xr_stage/testing/posed_hands.h"
#include "xr_stage/testing/render_test_app.h"

namespace xr_stage::stage_plugins::passthrough {
namespace {

using engine::assets::Assets;
using engine::transform::Transform;
using Rgba = std::array<std::uint8_t, 4>;

constexpr std::uint32_t kWidth = 640;  // half the camera frame
constexpr std::uint32_t kHeight = 360;

// The renderer's passthrough on lavapipe: the fake camera, a scripted detector and a 3D camera
// drawing into a 640 × 360 image.
class PassthroughRender : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!xr_stage::testing::RenderTestApp::available())
      ORVELXR_FACILITY_SKIP() << "no Vulkan device";
  }

  void start(bool passthrough_mode) {
    ASSERT_TRUE(render.ready());
    app.add_plugins(engine::ui::UiPlugin{});
    auto& world = app.world();
    data::RiRididArgs args;
    args.passthrough_mode = passthrough_mode;
    args.hand_tracking = true;
    world.insert_resource(args);
    world.insert_resource(HandDetectorSource{testing::scripted_builder(script)});
    xr_stage::testing::insert_default_settings(world, temp.path());
    const engine::render::Camera cam = render.camera_into(kWidth, kHeight);
    engine::render::PerspectiveProjection p;
    p.fov = 0.7853982f;
    p.aspect_ratio = 16.0f / 9.0f;
    data::AppState state;
    state.camera_entity =
        world.spawn(cam, engine::render::Camera3d{}, engine::render::Projection::perspective(p),
                    Transform{}, engine::transform::GlobalTransform{});
    world.insert_resource(state);
    app.add_plugins(PassthroughPlugin{}, PassthroughHandTrackingPlugin{});
  }

  // Updates (giving the threads time) until `ready` holds, at most about two seconds.
  bool update_until(const std::function<bool()>& ready) {
    for (int i = 0; i < 400; ++i) {
      app.update();
      if (ready()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  std::optional<engine::render::ImageData> draw(const std::string& screenshot) {
    return render.draw(screenshot);
  }

  test_support::TempFolder temp;
  std::shared_ptr<platform::FakeCameras> fake = std::make_shared<platform::FakeCameras>(
      std::vector{testing::fake_camera("Fake USB Camera", "/dev/video0")});
  test_support::ScopedFacility<platform::CamerasFacility> cameras{platform::set_cameras_facility,
                                                                  fake};
  std::shared_ptr<testing::DetectorScript> script = std::make_shared<testing::DetectorScript>();
  xr_stage::testing::RenderTestApp render{xr_stage::testing::RenderTestApp::kRealTime};
  engine::app::App& app = render.app;
};

// The fake camera's picture fills the view behind the scene, and both tracked hands are drawn
// over it where the camera saw them, each in its own colour.
TEST_F(PassthroughRender, the_camera_picture_fills_the_background_with_the_hands_over_it) {
  const auto right = xr_stage::testing::posed_hand("open", {{820.0, 640.0}, 110.0, 0.15});
  const auto left =
      xr_stage::testing::posed_hand("victory", {{400.0, 620.0}, 100.0, -0.2, hd::Handedness::Left});
  script->set([&](testing::DetectorScript& s) { s.hands = {right, left}; });
  start(true);
  auto& world = app.world();
  const auto picture_in = [&] {
    const auto* state = world.get_resource<PassthroughImageState>();
    return state &&
           world.resource<Assets<engine::render::Image>>().get(state->image.id())->width == 1280;
  };
  ASSERT_TRUE(update_until([&] {
    return picture_in() && world.resource<PassthroughHandTrackingResource>().hands.size() == 2;
  }));
  const auto img = draw("passthrough_hand_overlay.png");
  ASSERT_TRUE(img);

  // The pattern's green channel is the frame row (away from its sweeping square): the picture
  // is upright and fills the view.
  for (const std::uint32_t vy : {20u, 40u, 150u}) {
    const auto px = img->pixel(40, vy);
    EXPECT_NEAR(int(px[1]), int((2 * vy) & 0xFF), 8) << "row " << vy;
  }
  // Each hand's colour shows around its wrist, where the camera saw it.
  const auto shows = [&](const hd::TrackedHand& hand, Rgba colour) {
    const auto cx = static_cast<int>(hand.landmarks[0].x / 2.0);
    const auto cy = static_cast<int>(hand.landmarks[0].y / 2.0);
    int n = 0;
    for (int y = cy - 6; y <= cy + 6; ++y) {
      for (int x = cx - 6; x <= cx + 6; ++x) {
        const auto p = img->pixel(std::uint32_t(x), std::uint32_t(y));
        bool close = true;
        for (int c = 0; c < 3; ++c) close = close && std::abs(int(p[c]) - int(colour[c])) < 40;
        n += close ? 1 : 0;
      }
    }
    return n;
  };
  EXPECT_GT(shows(right, {51, 255, 102, 255}), 4);
  EXPECT_GT(shows(left, {51, 230, 255, 255}), 4);
}

// While the detector is being built, the loading message stands in the bottom-left corner of
// the AR space (hand tracking alone: nothing else is drawn).
TEST_F(PassthroughRender, the_loading_message_shows_until_the_detector_is_ready) {
  script->set([](testing::DetectorScript& s) { s.hold_build = true; });
  start(false);
  auto& world = app.world();
  std::size_t overlays = 0;
  ASSERT_TRUE(update_until([&] {
    overlays = 0;
    for ([[maybe_unused]] auto [e, m] : world.query<const HandTrackingLoadingOverlay>()) {
      ++overlays;
    }
    return overlays == 1;
  }));
  const auto img = draw("hand_tracking_loading.png");
  script->set([](testing::DetectorScript& s) { s.hold_build = false; });
  ASSERT_TRUE(img);
  std::uint32_t min_x = kWidth, max_x = 0, min_y = kHeight, max_y = 0;
  for (std::uint32_t y = 0; y < kHeight; ++y) {
    for (std::uint32_t x = 0; x < kWidth; ++x) {
      const auto p = img->pixel(x, y);
      if (p[0] < 200 || p[1] < 200 || p[2] < 200) continue;
      min_x = std::min(min_x, x), max_x = std::max(max_x, x);
      min_y = std::min(min_y, y), max_y = std::max(max_y, y);
    }
  }
  ASSERT_LE(min_x, max_x) << "no text drawn";
  EXPECT_GE(min_x, 24u);
  EXPECT_LT(max_x, kWidth / 2);
  EXPECT_GT(min_y, kHeight / 2);
  EXPECT_LE(max_y, kHeight - 24u);
  EXPECT_TRUE(update_until([&] {
    return world.query<const HandTrackingLoadingOverlay>().begin() ==
           world.query<const HandTrackingLoadingOverlay>().end();
  }));
}

}  // namespace
}  // namespace xr_stage::stage_plugins::passthrough
