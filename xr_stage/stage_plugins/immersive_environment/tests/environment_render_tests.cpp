#include <filesystem>
#include <numbers>

#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "engine/render/camera.h"
#include "engine/render/offscreen.h"
#include "engine/transform/transform.h"
#include "shared/persistent_store/persistent_store.h"
#include "shared/test_support/eventually.h"
#include "shared/test_support/facility.h"
#include "shared/test_support/png_file.h"
#include "shared/test_support/temp_folder.h"
#include "xr_stage/data/immersive_scene.h"
#include "xr_stage/stage_plugins/immersive_environment/immersive_environment.h"
#include "xr_stage/stage_plugins/immersive_environment/tests/environment_fixtures.h"
#include "xr_stage/testing/render_test_app.h"

namespace xr_stage::stage_plugins::immersive_environment {
namespace {

namespace fs = std::filesystem;
using engine::transform::GlobalTransform;
using engine::transform::Transform;
using Rgba = std::array<std::uint8_t, 4>;

constexpr std::uint32_t kSide = 64;

struct View {
  const char* name;
  glm::vec3 direction;
  glm::vec3 up;
};
const View kViews[] = {
    {"ahead", {0, 0, -1}, {0, 1, 0}}, {"behind", {0, 0, 1}, {0, 1, 0}},
    {"right", {1, 0, 0}, {0, 1, 0}},  {"left", {-1, 0, 0}, {0, 1, 0}},
    {"up", {0, 1, 0}, {0, 0, 1}},     {"down", {0, -1, 0}, {0, 0, -1}},
};

Rgba expected(glm::vec3 direction) {
  const glm::vec3 c = testing::direction_colour(direction) * 255.0f;
  return {std::uint8_t(c.r), std::uint8_t(c.g), std::uint8_t(c.b), 255};
}

// The AR space's renderer on lavapipe with the validation layer, an immersive scene store in a
// temporary folder, and a camera inside the asset that the test turns.
class EnvironmentRenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!xr_stage::testing::RenderTestApp::available())
      ORVELXR_FACILITY_SKIP() << "no Vulkan device";
    ASSERT_TRUE(render_.ready());
    app_.add_plugins(ImmersiveEnvironmentPlugin{});
    world().insert_resource(data::ImmersiveScenePersistent{persistent_store::init_persistent(
        (temp_.path() / "storage").string(), data::kImmersiveSceneResourceName, data::SceneMap{})});
    fs::create_directories(folder());
  }

  engine::ecs::World& world() { return app_.world(); }
  fs::path folder() const { return temp_.path() / "assets" / "place"; }

  engine::ecs::Entity spawn_camera(std::uint32_t width, std::uint32_t height, float fov_degrees) {
    const engine::render::Camera camera = render_.camera_into(width, height);
    engine::render::PerspectiveProjection p;
    p.fov = fov_degrees * std::numbers::pi_v<float> / 180.0f;
    p.aspect_ratio = float(width) / float(height);
    p.near = 0.1f;
    p.far = 1000.0f;
    return world().spawn(camera, engine::render::Camera3d{},
                         engine::render::Projection::perspective(p), Transform{},
                         GlobalTransform{});
  }
  engine::render::ImageData look(engine::ecs::Entity camera, glm::vec3 direction, glm::vec3 up) {
    *world().get_mut<Transform>(camera) = Transform{}.looking_at(direction, up);
    auto image = render_.draw();
    EXPECT_TRUE(image);
    return image ? *image : engine::render::ImageData{};
  }
  // The centre pixel in each of the six directions, with the asset turned by `turn` about +y.
  void expect_views(const char* what, float turn_degrees) {
    const auto camera = spawn_camera(kSide, kSide, 60.0f);
    const glm::quat turn =
        glm::angleAxis(turn_degrees * std::numbers::pi_v<float> / 180.0f, glm::vec3(0, 1, 0));
    for (const auto& v : kViews) {
      const auto image = look(camera, v.direction, v.up);
      ASSERT_EQ(image.width, kSide);
      // What the camera sees in a direction is what the unturned asset shows in the direction
      // turned back.
      const Rgba want = expected(glm::inverse(turn) * v.direction);
      const Rgba got = image.pixel(kSide / 2, kSide / 2);
      for (int c = 0; c < 4; ++c) {
        EXPECT_NEAR(got[c], want[c], 3) << what << " looking " << v.name << " channel " << c;
      }
    }
  }
  void screenshot(const char* file) {
    const auto camera = spawn_camera(320, 200, 100.0f);
    const auto image = look(camera, glm::normalize(glm::vec3(0.6f, 0.35f, -1.0f)), {0, 1, 0});
    EXPECT_TRUE(test_support::save_png(test_support::screenshot_path(file), image.width,
                                       image.height, image.data));
  }
  void spawn(const std::string& name, const fs::path& file) {
    spawn_immersive_asset(world(), {name, file.string()});
    // The file is read in the background; its mesh arrives with a later update.
    EXPECT_TRUE(test_support::eventually([&] {
      app_.update();
      return !immersive_assets_loading(world());
    }));
    app_.update();
  }

  test_support::TempFolder temp_;
  xr_stage::testing::RenderTestApp render_;
  engine::app::App& app_ = render_.app;
};

TEST_F(EnvironmentRenderTest, an_exr_image_surrounds_the_camera_the_right_way_round) {
  ASSERT_TRUE(
      testing::write_exr(folder() / "sky.exr", 256, 128, testing::direction_panorama(256, 128)));
  spawn("sky", folder() / "sky.exr");
  expect_views("exr", 0.0f);
  screenshot("immersive_environment_exr.png");
}

TEST_F(EnvironmentRenderTest, an_hdr_image_with_a_stored_turn_is_shown_turned) {
  ASSERT_TRUE(
      testing::write_hdr(folder() / "sky.HDR", 256, 128, testing::direction_panorama(256, 128)));
  auto placement = data::environment_image_placement();
  placement.rotation = glm::angleAxis(std::numbers::pi_v<float> / 2.0f, glm::vec3(0, 1, 0));
  ASSERT_TRUE(
      world().resource_mut<data::ImmersiveScenePersistent>().store_transform("sky", placement));
  spawn("sky", folder() / "sky.HDR");
  expect_views("hdr", 90.0f);
  screenshot("immersive_environment_hdr_turned.png");
}

TEST_F(EnvironmentRenderTest, a_glb_room_is_placed_by_its_stored_placement) {
  ASSERT_TRUE(testing::write_bytes(folder() / "room.glb", testing::glb_of(testing::gltf_room())));
  // Without a stored placement the room is ten times its size; this one is turned as well.
  auto placement = data::scene_asset_placement();
  placement.rotation = glm::angleAxis(-std::numbers::pi_v<float> / 2.0f, glm::vec3(0, 1, 0));
  ASSERT_TRUE(
      world().resource_mut<data::ImmersiveScenePersistent>().store_transform("room", placement));
  spawn("room", folder() / "room.glb");
  expect_views("glb", -90.0f);
  screenshot("immersive_environment_glb.png");
}

TEST_F(EnvironmentRenderTest, scene_geometry_stands_in_front_of_the_environment) {
  ASSERT_TRUE(
      testing::write_exr(folder() / "sky.exr", 64, 32, testing::direction_panorama(64, 32)));
  ASSERT_TRUE(testing::write_bytes(folder() / "room.glb", testing::glb_of(testing::gltf_room())));
  spawn("sky", folder() / "sky.exr");
  // The environment is far behind the room's walls, whatever order the two are drawn in.
  spawn("room", folder() / "room.glb");
  const auto camera = spawn_camera(kSide, kSide, 60.0f);
  const auto image = look(camera, {0, 0, -1}, {0, 1, 0});
  EXPECT_EQ(image.pixel(kSide / 2, kSide / 2), expected({0, 0, -1}));
  // Turned by a quarter about y, only the room (unturned) would show the ahead colour.
  auto& scene = world().resource_mut<data::ImmersiveScenePersistent>();
  auto turned = data::environment_image_placement();
  turned.rotation = glm::angleAxis(std::numbers::pi_v<float> / 2.0f, glm::vec3(0, 1, 0));
  ASSERT_TRUE(scene.store_transform("sky", turned));
  for (auto [e, c, t] : world().query<const SceneComponent, Transform>()) {
    if (c.name == "sky") t.rotation = turned.rotation;
  }
  const auto again = look(camera, {0, 0, -1}, {0, 1, 0});
  EXPECT_EQ(again.pixel(kSide / 2, kSide / 2), expected({0, 0, -1}));
}

}  // namespace
}  // namespace xr_stage::stage_plugins::immersive_environment
