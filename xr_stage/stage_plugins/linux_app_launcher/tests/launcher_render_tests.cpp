// Both launcher panels drawn on lavapipe into an offscreen image: the web-app launcher to the
// left, the installed-apps launcher with its second page to the right.
#include <cmath>

#include <gtest/gtest.h>
#include <glm/gtc/quaternion.hpp>

#include "engine/render/camera.h"
#include "engine/render/offscreen.h"
#include "engine/transform/transform.h"
#include "shared/persistent_store/persistent_store.h"
#include "shared/test_support/facility.h"
#include "shared/test_support/temp_folder.h"
#include "xr_stage/data/app_settings.h"
#include "xr_stage/data/app_triggers.h"
#include "xr_stage/stage_plugins/app_launcher/app_launcher.h"
#include "xr_stage/stage_plugins/linux_app_launcher/linux_app_launcher.h"
#include "xr_stage/testing/render_test_app.h"
#include "xr_stage/windows_apps/installed_app.h"

namespace xr_stage::stage_plugins::linux_app_launcher {
namespace {

using engine::render::Color;
using engine::transform::GlobalTransform;
using engine::transform::Transform;
using Rgba = std::array<std::uint8_t, 4>;

constexpr std::uint32_t kWidth = 1920;
constexpr std::uint32_t kHeight = 800;

Transform turned(float yaw) {
  Transform t = Transform::from_xyz(0, 0, 0);
  t.rotation = glm::angleAxis(yaw, glm::vec3(0, 1, 0));
  return t;
}

TEST(LauncherRender, both_launcher_panels_show_their_tiles_buttons_and_labels) {
  if (!xr_stage::testing::RenderTestApp::available()) ORVELXR_FACILITY_SKIP() << "no Vulkan device";
  test_support::TempFolder folder;
  xr_stage::testing::RenderTestApp render{xr_stage::testing::RenderTestApp::kRealTime};
  ASSERT_TRUE(render.ready());
  auto& app = render.app;
  auto& world = app.world();
  world.insert_resource(persistent_store::init_persistent(
      folder.path(), data::kAppSettingsResourceName, data::AppSettings{}));
  std::vector<windows_apps::InstalledApp> apps;
  for (const char* name :
       {"Calculator", "Disks", "Files", "GIMP", "Image Viewer", "Inkscape", "LibreOffice Writer",
        "Maps", "Music", "Notes", "Photos", "Settings Tool", "Terminal", "Text Editor", "Videos"}) {
    apps.push_back(
        {name, std::nullopt, std::nullopt, std::nullopt, static_cast<char32_t>(name[0])});
  }
  world.insert_resource(windows_apps::AppCatalog{apps});
  app.add_plugins(app_launcher::AppLauncherPlugin{}, LinuxAppLauncherPlugin{});

  engine::render::Camera cam = render.camera_into(kWidth, kHeight);
  cam.clear_color = engine::render::ClearColorConfig::custom(Color::rgba(0.45f, 0.55f, 0.5f));
  engine::render::PerspectiveProjection p;
  p.fov = 0.5f;
  const auto projection = engine::render::Projection::perspective(p);
  // Each panel opens in front of the camera as it is turned; then the camera looks between them.
  const auto camera = world.spawn(cam, engine::render::Camera3d{}, projection, turned(0.28f),
                                  GlobalTransform{turned(0.28f).compute_matrix()});
  world.commands().trigger(data::OpenAppLauncherTrigger{});
  app.update();
  *world.get_mut<Transform>(camera) = turned(-0.28f);
  *world.get_mut<GlobalTransform>(camera) = GlobalTransform{turned(-0.28f).compute_matrix()};
  world.commands().trigger(data::OpenLinuxAppLauncherTrigger{});
  app.update();
  world.commands().trigger(data::NextLinuxAppLauncherPageTrigger{});
  app.update();
  *world.get_mut<Transform>(camera) = turned(0.0f);
  ASSERT_TRUE(world.resource<app_launcher::AppLauncherState>().is_open);
  ASSERT_EQ(world.resource<LinuxAppLauncherState>().page, 1u);

  const auto img = render.draw("launcher_panels.png");
  ASSERT_TRUE(img.has_value());

  const auto view = Transform::from_xyz(0, 0, 0).compute_matrix();
  const auto pixel_of = [&](glm::vec3 at) {
    const auto px =
        *engine::render::world_to_viewport(projection, view, glm::vec2(kWidth, kHeight), at);
    return img->pixel(static_cast<std::uint32_t>(px.x), static_cast<std::uint32_t>(px.y));
  };
  const auto near = [](Rgba got, Rgba want) {
    for (int i = 0; i < 3; ++i) {
      if (std::abs(int(got[i]) - int(want[i])) > 14) return false;
    }
    return true;
  };
  const Rgba background{115, 140, 128, 255};
  // The web-app launcher's middle tile (slot 6, at the panel's centre) and the close button of
  // each panel stand out from the background; the panels' centres between rows do not.
  const auto& web_root =
      *world.get<GlobalTransform>(*world.resource<app_launcher::AppLauncherState>().root);
  const auto& apps_root =
      *world.get<GlobalTransform>(*world.resource<LinuxAppLauncherState>().root);
  EXPECT_FALSE(near(pixel_of(web_root.transform_point({0, 0, 0})), background));
  EXPECT_FALSE(near(pixel_of(web_root.transform_point({0, -0.165f, 0})), background));
  EXPECT_FALSE(near(pixel_of(apps_root.transform_point({0, -0.165f, 0})), background));
  // Page 2 of 15 apps holds three tiles in the top row: slot 3 stays empty.
  EXPECT_FALSE(near(pixel_of(apps_root.transform_point({-0.1422f, 0.0822f, 0.01f})), background));
  EXPECT_TRUE(near(pixel_of(apps_root.transform_point({0.1422f, 0.0822f, 0.01f})), background));
}

}  // namespace
}  // namespace xr_stage::stage_plugins::linux_app_launcher
