#include "xr_stage/stage_plugins/passthrough/passthrough.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "engine/app/frame_wake.h"
#include "engine/render/camera.h"
#include "engine/time/time.h"
#include "engine/transform/transform.h"
#include "engine/ui/ui.h"
#include "platform/fake/fake_cameras.h"
#include "shared/persistent_store/persistent_store.h"
#include "shared/test_support/eventually.h"
#include "shared/test_support/log_capture.h"
#include "shared/test_support/scoped_facility.h"
#include "shared/test_support/temp_folder.h"
#include "xr_stage/data/app_settings.h"
#include "xr_stage/data/app_state.h"
#include "xr_stage/data/app_triggers.h"
#include "xr_stage/data/ar_space_args.h"
#include "xr_stage/data/hand_tracking_settings.h"
#include "xr_stage/stage_plugins/passthrough/passthrough_hand_tracking.h"
#include "xr_stage/stage_plugins/passthrough/tests/scripted_detector.h"
#include "xr_stage/stage_plugins/setup/setup.h"

namespace xr_stage::stage_plugins::passthrough {
namespace {

using namespace std::chrono_literals;
using engine::assets::Assets;
using engine::render::Image;
using engine::render::StandardMaterial;
using engine::render::Visibility;
using engine::transform::Transform;
using testing::DetectorScript;
using AppSettings = persistent_store::Persistent<data::AppSettings>;
using HandSettings = persistent_store::Persistent<data::HandTrackingSettings>;

constexpr const char* kPassthrough = "xr_stage::stage_plugins::passthrough";

// A headless renderer with the passthrough plugins, the fake cameras and a scripted detector.
class PassthroughApp : public ::testing::Test {
 protected:
  ~PassthroughApp() override {
    app.reset();  // the world's camera state stops its threads
    EXPECT_TRUE(test_support::eventually([&] { return !results || results.use_count() == 1; }));
  }

  // With `loading`, the renderer's loading screen stands over the AR space at first.
  void start(data::RiRididArgs args, data::AppSettings settings = {},
             data::HandTrackingSettings hands = {}, bool loading = false) {
    app = std::make_unique<engine::app::App>();
    auto& world = app->world();
    if (loading) {
      world.insert_resource(setup::PipelinesReady{true});
      loading_screen = world.spawn(setup::LoadingScreen{});
    }
    app->add_plugins(engine::time::TimePlugin{});
    world.insert_resource(engine::app::FrameWake{});
    world.insert_resource(args);
    world.insert_resource(data::AppState{});
    world.insert_resource(HandDetectorSource{testing::scripted_builder(script)});
    world.insert_resource(persistent_store::init_persistent(temp.path(), "app_settings", settings));
    world.insert_resource(
        persistent_store::init_persistent(temp.path(), "hand_tracking_settings", hands));
    world.init_resource<Assets<Image>>();
    world.init_resource<Assets<StandardMaterial>>();
    world.init_resource<Assets<engine::mesh::Mesh>>();
    popups.clear();
    world.add_observer([this](engine::ecs::Trigger<data::ShowPopupTrigger> t, engine::ecs::World&) {
      popups.push_back(t.event());
    });
    app->add_plugins(PassthroughPlugin{});
    if (args.hand_tracking) app->add_plugins(PassthroughHandTrackingPlugin{});
    app->update();
    if (auto* channels = world.get_resource<PassthroughHandTrackingChannels>()) {
      results = channels->results;
    }
  }

  engine::ecs::World& world() { return app->world(); }

  engine::ecs::Entity add_camera(float fov = 0.7853982f) {
    engine::render::PerspectiveProjection p;
    p.fov = fov;
    const auto camera =
        world().spawn(engine::render::Camera{}, engine::render::Projection::perspective(p),
                      Transform{}, engine::transform::GlobalTransform{});
    world().resource_mut<data::AppState>().camera_entity = camera;
    return camera;
  }

  std::vector<engine::ecs::Entity> planes() {
    std::vector<engine::ecs::Entity> found;
    for (auto [e, m] : world().query<const PassthroughBackground>()) found.push_back(e);
    return found;
  }

  std::size_t overlays() {
    std::size_t n = 0;
    for ([[maybe_unused]] auto [e, m] : world().query<const HandTrackingLoadingOverlay>()) ++n;
    return n;
  }

  bool update_until(const std::function<bool()>& condition) {
    return test_support::eventually([&] {
      app->update();
      return condition();
    });
  }

  std::string settings_file() {
    std::ifstream in(temp.path() / "app_settings.json");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  test_support::TempFolder temp;
  std::shared_ptr<platform::FakeCameras> fake = std::make_shared<platform::FakeCameras>(
      std::vector{testing::fake_camera("Fake USB Camera", "/dev/video0"),
                  testing::fake_camera("Other Camera", "/dev/video1")});
  test_support::ScopedFacility<platform::CamerasFacility> cameras_scope{
      platform::set_cameras_facility, fake};
  std::shared_ptr<DetectorScript> script = std::make_shared<DetectorScript>();
  Cell<HandDetections> results;
  std::vector<data::ShowPopupTrigger> popups;  // the notices raised
  std::optional<engine::ecs::Entity> loading_screen;
  std::unique_ptr<engine::app::App> app;
};

TEST_F(PassthroughApp, hand_tracking_starts_with_the_app_fed_by_the_camera_and_stops_with_it) {
  hd::TrackedHand hand;
  hand.landmarks.push_back({0, 300, 200, 0, 0.9});
  script->set([&](DetectorScript& s) {
    s.hands = {hand};
    s.hold_build = true;
  });
  data::RiRididArgs args;
  args.hand_tracking = true;
  start(args);
  ASSERT_TRUE(world().has_resource<PassthroughCameraState>());
  ASSERT_TRUE(world().has_resource<PassthroughImageState>());
  app->update();
  EXPECT_EQ(overlays(), 1u);  // while the detector is being built
  app->update();
  EXPECT_EQ(overlays(), 1u);
  script->set([](DetectorScript& s) { s.hold_build = false; });
  ASSERT_TRUE(update_until(
      [&] { return !world().resource<PassthroughHandTrackingResource>().hands.empty(); }));
  const auto& tracked = world().resource<PassthroughHandTrackingResource>();
  EXPECT_EQ(tracked.frame_width, 1280u);
  EXPECT_EQ(tracked.hands[0].landmarks[0].x, 300.0);
  EXPECT_EQ(overlays(), 0u);
  EXPECT_EQ(fake->open_devices(), 1u);
  app.reset();
  EXPECT_TRUE(test_support::eventually([&] { return fake->open_devices() == 0; }));
}

TEST_F(PassthroughApp, disabled_hand_tracking_empties_the_hands_and_reaches_the_threads) {
  hd::TrackedHand hand;
  script->set([&](DetectorScript& s) { s.hands = {hand}; });
  data::RiRididArgs args;
  args.hand_tracking = true;
  data::HandTrackingSettings hands;
  hands.max_detections = 0;
  start(args, {}, hands);
  ASSERT_TRUE(update_until(
      [&] { return !world().resource<PassthroughHandTrackingResource>().hands.empty(); }));
  auto& channels = world().resource<PassthroughHandTrackingChannels>();
  hd::DetectorConfig config;
  channels.config->lock([&](const hd::DetectorConfig& c) { config = c; });
  EXPECT_EQ(config.max_detections, 1u);
  world().resource_mut<HandSettings>().get_mut().enabled = false;
  app->update();
  EXPECT_TRUE(world().resource<PassthroughHandTrackingResource>().hands.empty());
  EXPECT_FALSE(channels.enabled->load());
  EXPECT_EQ(overlays(), 0u);
}

TEST_F(PassthroughApp, a_legacy_camera_index_is_cleared_and_saved_once) {
  test_support::LogCapture logs;
  data::RiRididArgs args;
  args.passthrough_mode = true;
  data::AppSettings settings;
  settings.passthrough_camera_id = 2;
  start(args, settings);
  EXPECT_FALSE(world().resource<AppSettings>().get().passthrough_camera_id.has_value());
  EXPECT_EQ(settings_file().find("\"passthrough_camera_id\":2"), std::string::npos);
  EXPECT_TRUE(logs.has(kPassthrough,
                       "info|Cleared legacy passthrough_camera_id; defaulting to USB/external "
                       "when available"));
  ASSERT_TRUE(test_support::eventually([&] { return !fake->open_requests().empty(); }));
  EXPECT_EQ(fake->open_requests().front(), "/dev/video0");  // "usb": the external camera first
}

TEST_F(PassthroughApp, the_command_line_index_and_a_stored_uid_choose_the_camera) {
  data::RiRididArgs args;
  args.passthrough_mode = true;
  args.passthrough_camera_id = 1;
  start(args);
  ASSERT_TRUE(test_support::eventually([&] { return !fake->open_requests().empty(); }));
  EXPECT_EQ(fake->open_requests().front(), "/dev/video1");
  app.reset();
  ASSERT_TRUE(test_support::eventually([&] { return fake->open_devices() == 0; }));

  std::filesystem::remove(temp.path() / "app_settings.json");
  data::AppSettings settings;
  settings.passthrough_camera_uid = "0";
  settings.passthrough_camera_id = 1;  // with a uid it is no legacy choice: kept, and the uid wins
  start(args, settings);
  EXPECT_EQ(world().resource<AppSettings>().get().passthrough_camera_id, 1u);
  ASSERT_TRUE(test_support::eventually([&] { return fake->open_requests().size() == 2; }));
  EXPECT_EQ(fake->open_requests().back(), "/dev/video0");
}

TEST_F(PassthroughApp, a_changed_camera_uid_restarts_the_camera_within_a_frame) {
  data::RiRididArgs args;
  args.passthrough_mode = true;
  args.hand_tracking = true;
  start(args);
  ASSERT_TRUE(test_support::eventually([&] { return fake->open_devices() == 1; }));
  world().resource_mut<AppSettings>().get_mut().passthrough_camera_uid = "1";
  app->update();
  EXPECT_EQ(world().resource<PassthroughCameraState>().camera_uid, "1");
  ASSERT_TRUE(test_support::eventually([&] {
    const auto opened = fake->open_requests();
    return !opened.empty() && opened.back() == "/dev/video1" && fake->open_devices() == 1;
  }));
  const auto opened = fake->open_requests().size();
  app->update();  // the same uid again: nothing happens
  EXPECT_EQ(fake->open_requests().size(), opened);
  world().resource_mut<AppSettings>().get_mut().passthrough_camera_uid.reset();
  app->update();
  EXPECT_FALSE(world().resource<PassthroughCameraState>().camera_uid.has_value());
  ASSERT_TRUE(test_support::eventually([&] { return fake->open_requests().size() == opened + 1; }));
  EXPECT_EQ(fake->open_requests().back(), "/dev/video0");
}

TEST_F(PassthroughApp, pictures_move_into_the_background_image_and_refresh_its_material) {
  data::RiRididArgs args;
  args.passthrough_mode = true;
  start(args);
  add_camera();
  app->update();
  ASSERT_EQ(planes().size(), 1u);
  const auto& state = world().resource<PassthroughImageState>();
  ASSERT_TRUE(state.material.has_value());
  auto& materials = world().resource_mut<Assets<StandardMaterial>>();
  (void)materials.track();
  ASSERT_TRUE(update_until([&] {
    const auto* image = world().resource<Assets<Image>>().get(state.image.id());
    return image->width == 1280;
  }));
  const auto* image = world().resource<Assets<Image>>().get(state.image.id());
  EXPECT_EQ(image->height, 720u);
  EXPECT_EQ(image->data.size(), 1280u * 720u * 4u);
  auto modified = [&] {
    std::size_t n = 0;
    for (const auto& e : world().resource_mut<Assets<StandardMaterial>>().track()) {
      if (e.kind == engine::assets::AssetEvent<StandardMaterial>::Kind::Modified) ++n;
    }
    return n;
  };
  EXPECT_EQ(modified(), 1u);
  const auto delivered = fake->frames_delivered("/dev/video0");
  ASSERT_TRUE(test_support::eventually(
      [&] { return fake->frames_delivered("/dev/video0") > delivered + 2; }));
  app->update();
  EXPECT_EQ(modified(), 0u);  // the same size: the material stays
  // The plane takes the picture's aspect ratio: 45° camera, 90° passthrough.
  const auto* t = world().get<Transform>(planes().front());
  EXPECT_NEAR(t->scale.y, 49.706f, 1e-3f);
  EXPECT_NEAR(t->scale.x, 49.706f * 16.0f / 9.0f, 1e-3f);
}

// Nothing but the camera wakes the loop, and each of its pictures is shown by the frame it
// wakes: the view follows the camera's 50 frames a second.
TEST_F(PassthroughApp, each_picture_wakes_the_loop_and_is_shown_at_the_cameras_rate) {
  fake->update("/dev/video0", [](platform::FakeCameraScript& s) { s.frame_interval = 20ms; });
  data::RiRididArgs args;
  args.passthrough_mode = true;
  start(args);
  add_camera();
  app->update();
  auto& images = world().resource_mut<Assets<Image>>();
  (void)images.track();
  const auto& wake = world().resource<engine::app::FrameWake>();
  const auto first = fake->frames_delivered("/dev/video0");
  std::size_t shown = 0;
  while (fake->frames_delivered("/dev/video0") < first + 25) {
    ASSERT_TRUE(wake.wait_until(std::chrono::steady_clock::now() + 1min));
    app->update();
    for (const auto& e : world().resource_mut<Assets<Image>>().track()) {
      if (e.kind == engine::assets::AssetEvent<Image>::Kind::Modified) ++shown;
    }
  }
  // A picture may be replaced by the next before its frame takes it, but not most of them.
  EXPECT_GE(shown, 15u);
}

TEST_F(PassthroughApp, a_silent_camera_is_reported_every_300_frames) {
  test_support::LogCapture logs;
  fake->update("/dev/video0", [](auto& s) { s.stalls = true; });
  data::RiRididArgs args;
  args.passthrough_mode = true;
  start(args);
  for (int i = 0; i < 600; ++i) app->update();
  EXPECT_EQ(logs.count(kPassthrough, "warning|Passthrough has not produced frames yet"), 2u);
}

TEST_F(PassthroughApp, a_camera_that_does_not_open_is_said_once_in_the_ar_space) {
  fake->set_devices({});  // a machine without a camera
  for (const bool hand_tracking : {false, true}) {
    test_support::LogCapture logs;
    data::RiRididArgs args;
    args.passthrough_mode = !hand_tracking;
    args.hand_tracking = hand_tracking;
    start(args, {}, {}, /*loading=*/true);
    ASSERT_TRUE(test_support::eventually([&] {
      return logs.count(kPassthrough,
                        "error|Passthrough capture thread failed to open camera for requested "
                        "device usb") == 1;
    }));
    for (int i = 0; i < 10; ++i) app->update();
    EXPECT_TRUE(popups.empty()) << hand_tracking;
    world().despawn(*loading_screen);
    ASSERT_TRUE(update_until([&] { return !popups.empty(); })) << hand_tracking;
    for (int i = 0; i < 10; ++i) app->update();
    ASSERT_EQ(popups.size(), 1u) << hand_tracking;
    EXPECT_EQ(popups[0].message,
              "Passthrough capture thread failed to open camera for requested device usb");
    EXPECT_EQ(popups[0].kind, data::PopupKind::Error);
  }
}

TEST_F(PassthroughApp, hand_tracking_alone_places_a_hidden_clear_plane_sized_by_the_frames) {
  test_support::LogCapture logs;
  data::RiRididArgs args;
  args.hand_tracking = true;
  data::AppSettings settings;
  settings.passthrough_fov_angle = 30.0f;  // used as 45
  start(args, settings);
  app->update();
  EXPECT_TRUE(planes().empty());               // no camera yet
  const auto camera = add_camera(1.0471976f);  // 60 degrees
  app->update();
  app->update();
  ASSERT_EQ(planes().size(), 1u);
  const auto plane = planes().front();
  EXPECT_EQ(world().get<engine::ecs::Parent>(plane)->get(), camera);
  EXPECT_EQ(*world().get<Visibility>(plane), Visibility::Hidden);
  const auto* material = world().resource<Assets<StandardMaterial>>().get(
      world().get<engine::render::MeshMaterial3d<StandardMaterial>>(plane)->handle);
  EXPECT_EQ(material->alpha_mode, engine::render::AlphaMode::Blend);
  EXPECT_EQ(material->base_color.a, 0.0f);
  EXPECT_TRUE(material->unlit);
  EXPECT_FALSE(world().resource<PassthroughImageState>().material.has_value());
  EXPECT_EQ(logs.count(kPassthrough, "info|Spawned hand-tracking projection plane on camera " +
                                         fmt::format("{}", camera)),
            1u);
  // 16:9 until the first detection; then the detection frame's shape.
  auto* t = world().get<Transform>(plane);
  EXPECT_NEAR(t->scale.x / t->scale.y, 16.0f / 9.0f, 1e-4f);
  results->lock([](HandDetections& r) {
    r.frame_width = 640;
    r.frame_height = 480;
  });
  app->update();
  t = world().get<Transform>(plane);
  EXPECT_NEAR(t->scale.y, 28.698f, 1e-3f);
  EXPECT_NEAR(t->scale.x, 38.263f, 1e-3f);
  EXPECT_EQ(t->translation, glm::vec3(0, 0, -60));
}

TEST_F(PassthroughApp, the_picture_shows_only_in_passthrough_mode_while_enabled) {
  data::RiRididArgs args;
  args.passthrough_mode = true;
  args.hand_tracking = true;
  start(args);
  add_camera();
  app->update();
  app->update();
  ASSERT_EQ(planes().size(), 1u);  // one plane for both
  const auto plane = planes().front();
  EXPECT_EQ(*world().get<Visibility>(plane), Visibility::Visible);
  world().resource_mut<AppSettings>().get_mut().passthrough_enabled = false;
  app->update();
  EXPECT_EQ(*world().get<Visibility>(plane), Visibility::Hidden);
}

TEST_F(PassthroughApp, a_despawned_camera_gets_a_new_plane_on_the_next_one) {
  data::RiRididArgs args;
  args.passthrough_mode = true;
  start(args);
  const auto first = add_camera();
  app->update();
  app->update();
  ASSERT_EQ(planes().size(), 1u);
  const auto old_material = *world().resource<PassthroughImageState>().material;
  world().despawn(first);
  EXPECT_TRUE(planes().empty());
  const auto second = add_camera();
  app->update();
  app->update();
  ASSERT_EQ(planes().size(), 1u);
  EXPECT_EQ(world().get<engine::ecs::Parent>(planes().front())->get(), second);
  EXPECT_NE(world().resource<PassthroughImageState>().material->id(), old_material.id());
}

TEST_F(PassthroughApp, poisoned_cells_read_as_empty_on_the_engine_side) {
  hd::TrackedHand hand;
  script->set([&](DetectorScript& s) { s.hands = {hand}; });
  data::RiRididArgs args;
  args.hand_tracking = true;
  start(args);
  add_camera();
  ASSERT_TRUE(update_until(
      [&] { return !world().resource<PassthroughHandTrackingResource>().hands.empty(); }));
  results->lock([](HandDetections& r) {
    r.frame_width = 640;
    r.frame_height = 480;
  });
  results->poison();
  app->update();
  app->update();
  // The hands of the last good frame stay, and the plane falls back to 16:9.
  EXPECT_EQ(world().resource<PassthroughHandTrackingResource>().hands.size(), 1u);
  ASSERT_EQ(planes().size(), 1u);
  const auto* t = world().get<Transform>(planes().front());
  EXPECT_NEAR(t->scale.x / t->scale.y, 16.0f / 9.0f, 1e-4f);
}

}  // namespace
}  // namespace xr_stage::stage_plugins::passthrough
