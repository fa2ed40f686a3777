#include <gtest/gtest.h>

#include <QQmlApplicationEngine>
#include <QQuickWindow>

#include "app/features/vr_video/player_controller.h"
#include "app/features/vr_video/scene_video.h"
#include "app/features/vr_video/tests/gl_screen.h"
#include "app/features/vr_video/tests/test_media.h"
#include "app/features/vr_video/theater_state.h"
#include "shared/test_support/facility.h"
#include "shared/test_support/temp_folder.h"

namespace app::features::vr_video {
namespace {

using testing::close_to;

constexpr const char* kWindow = R"(
import QtQuick
import OrvelXr
Window {
    width: 640; height: 360; visible: true; color: "black"
    VrTheaterView { anchors.fill: parent }
})";

double luminance(QColor c) { return 0.2126 * c.red() + 0.7152 * c.green() + 0.0722 * c.blue(); }

TEST(TheaterTemplate, is_loaded_once_while_loads_succeed_and_again_after_a_failure) {
  QQmlEngine engine;
  auto& cache = TheaterTemplateCache::instance();
  cache.clear();
  const int before = cache.loads();
  QString error;
  test_support::TempFolder folder;
  folder.write("Broken.qml", "import QtQuick\nItem { this is not QML }\n");
  const QUrl broken = QUrl::fromLocalFile(QString::fromStdString((folder / "Broken.qml").string()));
  EXPECT_EQ(cache.get(engine, broken, error), nullptr);
  EXPECT_FALSE(error.isEmpty());
  EXPECT_EQ(cache.get(engine, broken, error), nullptr);
  EXPECT_EQ(cache.loads(), before + 2) << "a failed load is tried again";

  folder.write("Room.qml", "import QtQuick\nItem {}\n");
  const QUrl room = QUrl::fromLocalFile(QString::fromStdString((folder / "Room.qml").string()));
  QQmlComponent* first = cache.get(engine, room, error);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(cache.get(engine, room, error), first);
  EXPECT_EQ(cache.loads(), before + 3);
  cache.clear();

  // A preload fills the cache that the theater then takes its cinema from.
  VrTheaterState preloader;
  QQmlEngine::setContextForObject(&preloader, engine.rootContext());
  preloader.setProperty("templateUrl", room);
  EXPECT_TRUE(preloader.preload());
  VrTheaterState theater;
  QQmlEngine::setContextForObject(&theater, engine.rootContext());
  theater.setProperty("templateUrl", room);
  theater.start();
  EXPECT_TRUE(theater.ready());
  EXPECT_EQ(cache.loads(), before + 4) << "loaded once for both";
  cache.clear();
}

TEST(SceneVideo, only_changed_inputs_rebuild_the_surface_and_the_layout_picks_the_eye) {
  Vr360PlayerController controller;
  Vr360SceneVideo scene;
  scene.setController(&controller);
  const int builds = scene.surfaceBuilds();
  controller.setOrientation(ImuOrientation::fromEuler(0, 0, 20));
  EXPECT_EQ(scene.surfaceBuilds(), builds) << "a new direction moves only the camera";
  controller.setStereoLayout(StereoLayout::leftRight);
  EXPECT_EQ(scene.surfaceBuilds(), builds + 1);
  EXPECT_EQ(scene.eyeScaleU(), 0.5);
  EXPECT_EQ(scene.surfaceShape(), "sphere");
  controller.setCoverage(SphereCoverage::half);
  EXPECT_EQ(scene.surfaceSpan(), 180);
  controller.setCoverage(SphereCoverage::flat);
  EXPECT_EQ(scene.surfaceShape(), "quad");
}

TEST(TheaterView, the_video_plays_on_the_cinema_screen_and_brightness_lights_the_room) {
  VR_VIDEO_WITH_OPENGL();
  if (!testing::ffmpeg_installed()) ORVELXR_FACILITY_SKIP() << "ffmpeg is not installed";
  test_support::TempFolder folder;
  auto clip = testing::still_clip(testing::flat_pattern(640, 360), folder.path(), "flat", 4.0);
  ASSERT_TRUE(clip);
  QQmlApplicationEngine engine;
  QQuickWindow* window = testing::load_gl_window(engine, kWindow);
  ASSERT_NE(window, nullptr);
  auto* view = app::testing::find_item(window, "vrTheaterView");
  ASSERT_NE(view, nullptr);
  Vr360PlayerController controller;
  view->setProperty("controller", QVariant::fromValue(&controller));
  view->setProperty("brightness", 0.0);
  ASSERT_TRUE(controller.initialize(QString::fromStdString(clip->string()), StereoLayout::mono,
                                    SphereCoverage::flat));
  const QColor red(220, 30, 30), green(30, 200, 30), blue(30, 30, 220);
  // The screen spans about x 190..450 and y 65..270 of the window from the seat.
  const auto at = [](const QImage& p, double fx, double fy) {
    return p.pixelColor(int(fx * p.width()), int(fy * p.height()));
  };
  QImage dim;
  const bool shown = testing::grab_until(window, dim, [&](const QImage& p) {
    return close_to(at(p, 0.4, 0.45), red) && close_to(at(p, 0.6, 0.45), green) &&
           close_to(at(p, 0.5, 0.2), blue);
  });
  dim.save(app::testing::screenshot_folder() + "/vr_theater_dim.png");
  EXPECT_TRUE(shown) << "left " << at(dim, 0.4, 0.45).name().toStdString() << " right "
                     << at(dim, 0.6, 0.45).name().toStdString() << " top "
                     << at(dim, 0.5, 0.2).name().toStdString();

  view->setProperty("brightness", 1.0);
  QImage lit;
  const auto room = [&](const QImage& p) { return luminance(at(p, 0.1, 0.6)); };
  EXPECT_TRUE(
      testing::grab_until(window, lit, [&](const QImage& p) { return room(p) > room(dim) + 10; }))
      << room(dim) << " then " << room(lit);
  lit.save(app::testing::screenshot_folder() + "/vr_theater_lit.png");
}

}  // namespace
}  // namespace app::features::vr_video
