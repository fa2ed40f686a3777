#include <gtest/gtest.h>

#include <QtQml/qqmlextensionplugin.h>

#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

#include "app/features/vr_video/desktop_vr360_state.h"
#include "app/features/vr_video/mpv_item.h"
#include "app/features/vr_video/player_controller.h"
#include "app/features/vr_video/player_input.h"
#include "app/features/vr_video/tests/gl_screen.h"
#include "app/features/vr_video/tests/test_media.h"
#include "app/testing/offscreen_window.h"
#include "shared/test_support/facility.h"
#include "shared/test_support/scoped_env.h"
#include "shared/test_support/temp_folder.h"

Q_IMPORT_QML_PLUGIN(OrvelXrPlugin)

namespace app::features::vr_video {
namespace {

using testing::close_to;

constexpr const char* kWindow = R"(
import QtQuick
import OrvelXr
Window {
    width: 640; height: 360; visible: true; color: "black"
    DesktopVr360View { anchors.fill: parent }
})";

QString colour_name(QColor c) {
  return QStringLiteral("(%1, %2, %3)").arg(c.red()).arg(c.green()).arg(c.blue());
}

// One view direction and what the window shows at a point.
struct Sample {
  const char* name;
  double yaw, pitch, fov;
  double fx, fy;  // the point, as a fraction of the window
  QColor want;
};

class DesktopView : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::ffmpeg_installed()) ORVELXR_FACILITY_SKIP() << "ffmpeg is not installed";
  }

  // Opens `clip` in a window of `size` and checks each sample.
  void check(const std::filesystem::path& clip, QSize size, StereoLayout layout,
             SphereCoverage coverage, VrDisplayMode mode, const std::vector<Sample>& samples,
             const std::string& prefix) {
    QQmlApplicationEngine engine;
    QQuickWindow* window = testing::load_gl_window(engine, kWindow);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->rendererInterface()->graphicsApi(), QSGRendererInterface::OpenGL);
    window->resize(size);
    auto* view = app::testing::find_item(window, "desktopVr360View");
    ASSERT_NE(view, nullptr);
    Vr360PlayerController controller;
    view->setProperty("controller", QVariant::fromValue(&controller));
    ASSERT_TRUE(controller.initialize(QString::fromStdString(clip.string()), layout, coverage));
    controller.setVrDisplayMode(mode);
    for (const Sample& s : samples) {
      controller.setOrientation(ImuOrientation::fromEuler(s.pitch, 0, s.yaw));
      controller.setFov(s.fov);
      QImage picture;
      const auto at = [&](const QImage& p) {
        return p.pixelColor(std::min(int(s.fx * p.width()), p.width() - 1),
                            std::min(int(s.fy * p.height()), p.height() - 1));
      };
      const bool shown = testing::grab_until(
          window, picture, [&](const QImage& p) { return close_to(at(p), s.want); });
      picture.save(app::testing::screenshot_folder() + "/" +
                   QString::fromStdString(prefix + "_" + s.name + ".png"));
      EXPECT_TRUE(shown) << prefix << " " << s.name << ": "
                         << colour_name(at(picture)).toStdString() << " instead of "
                         << colour_name(s.want).toStdString();
    }
  }

  test_support::TempFolder folder;
};

const QColor kBlack(0, 0, 0);

std::vector<Sample> sphere_samples() {
  using testing::sector_colour;
  return {
      {"centre", 0, 0, 90, 0.5, 0.5, sector_colour(0)},
      {"right_edge_sees_45", 0, 0, 90, 0.995, 0.5, sector_colour(1)},
      {"left_edge_sees_minus_45", 0, 0, 90, 0.005, 0.5, sector_colour(-1)},
      {"yaw_90", 90, 0, 90, 0.5, 0.5, sector_colour(2)},
      {"yaw_minus_90", -90, 0, 90, 0.5, 0.5, sector_colour(-2)},
      {"yaw_180", 180, 0, 90, 0.5, 0.5, sector_colour(4)},
      {"pitch_up_60", 0, 60, 90, 0.5, 0.5, testing::top_colour()},
      {"pitch_down_60", 0, -60, 90, 0.5, 0.5, testing::bottom_colour()},
  };
}

TEST_F(DesktopView, an_equirectangular_clip_shows_the_part_of_the_sphere_the_view_faces) {
  VR_VIDEO_WITH_OPENGL();
  auto clip =
      testing::still_clip(testing::equirect_pattern(1024, 512, 360), folder.path(), "sphere");
  ASSERT_TRUE(clip);
  check(*clip, {640, 360}, StereoLayout::mono, SphereCoverage::full, VrDisplayMode::normal,
        sphere_samples(), "vr360_desktop_sphere");
}

TEST_F(DesktopView, the_engine_hook_shader_draws_the_same_projection) {
  VR_VIDEO_WITH_OPENGL();
  test_support::ScopedEnv hook("ORVELXR_VR360_HOOK", "1");
  auto clip =
      testing::still_clip(testing::equirect_pattern(1024, 512, 360), folder.path(), "sphere");
  ASSERT_TRUE(clip);
  check(*clip, {640, 360}, StereoLayout::mono, SphereCoverage::full, VrDisplayMode::normal,
        sphere_samples(), "vr360_hook_sphere");
}

TEST_F(DesktopView, a_180_degree_clip_is_black_beyond_its_hemisphere) {
  VR_VIDEO_WITH_OPENGL();
  using testing::sector_colour;
  auto clip = testing::still_clip(testing::equirect_pattern(512, 512, 180), folder.path(), "half");
  ASSERT_TRUE(clip);
  check(*clip, {640, 360}, StereoLayout::mono, SphereCoverage::half, VrDisplayMode::normal,
        {{"centre", 0, 0, 90, 0.5, 0.5, sector_colour(0)},
         {"yaw_45", 45, 0, 90, 0.5, 0.5, sector_colour(1)},
         {"yaw_135_black", 135, 0, 90, 0.5, 0.5, kBlack}},
        "vr180_desktop");
}

TEST_F(DesktopView, a_flat_clip_is_letterboxed_plain_and_in_the_split_view) {
  VR_VIDEO_WITH_OPENGL();
  const QColor red(220, 30, 30), green(30, 200, 30), blue(30, 30, 220);
  auto clip = testing::still_clip(testing::flat_pattern(640, 360), folder.path(), "flat");
  ASSERT_TRUE(clip);
  // 16:9 in 4:3: bars above and below.
  check(*clip, {480, 360}, StereoLayout::mono, SphereCoverage::flat, VrDisplayMode::normal,
        {{"bar_top", 0, 0, 85, 0.5, 0.05, kBlack},
         {"band_on_top", 0, 0, 85, 0.5, 0.16, blue},
         {"left", 0, 0, 85, 0.25, 0.5, red},
         {"right", 0, 0, 85, 0.75, 0.5, green}},
        "flat_plain");
  // Each half of the split output letterboxes the whole frame.
  check(*clip, {640, 360}, StereoLayout::mono, SphereCoverage::flat, VrDisplayMode::cardboardSplit,
        {{"left_eye_left", 0, 0, 85, 0.125, 0.5, red},
         {"left_eye_right", 0, 0, 85, 0.375, 0.5, green},
         {"right_eye_left", 0, 0, 85, 0.625, 0.5, red},
         {"right_eye_band_on_top", 0, 0, 85, 0.75, 0.275, blue},
         {"left_eye_bar", 0, 0, 85, 0.25, 0.1, kBlack}},
        "flat_split");
}

TEST_F(DesktopView, a_clip_opened_before_the_view_first_draws_plays_once_it_does) {
  VR_VIDEO_WITH_OPENGL();
  auto clip =
      testing::still_clip(testing::equirect_pattern(1024, 512, 360), folder.path(), "sphere");
  ASSERT_TRUE(clip);
  QQmlApplicationEngine engine;
  // Not waiting for the window: the engine gets the file before it has a render context.
  QQuickWindow* window = app::testing::load_window(engine, kWindow, QSGRendererInterface::OpenGL);
  ASSERT_NE(window, nullptr);
  Vr360PlayerController controller;
  app::testing::find_item(window, "desktopVr360View")
      ->setProperty("controller", QVariant::fromValue(&controller));
  ASSERT_TRUE(controller.initialize(QString::fromStdString(clip->string()), StereoLayout::mono,
                                    SphereCoverage::full));
  QImage picture;
  EXPECT_TRUE(testing::grab_until(window, picture, [](const QImage& p) {
    return close_to(p.pixelColor(p.width() / 2, p.height() / 2), testing::sector_colour(0));
  })) << colour_name(picture.pixelColor(picture.width() / 2, picture.height() / 2)).toStdString();
}

TEST_F(DesktopView, a_view_that_falls_back_to_the_hook_while_playing_goes_on_showing_the_clip) {
  VR_VIDEO_WITH_OPENGL();
  auto clip =
      testing::still_clip(testing::equirect_pattern(1024, 512, 360), folder.path(), "sphere");
  ASSERT_TRUE(clip);
  QQmlApplicationEngine engine;
  QQuickWindow* window = testing::load_gl_window(engine, kWindow);
  ASSERT_NE(window, nullptr);
  auto* view = app::testing::find_item(window, "desktopVr360View");
  auto* loaded = view ? view->property("loaded").value<QObject*>() : nullptr;
  auto* state =
      loaded ? qobject_cast<DesktopVr360State*>(loaded->property("viewState").value<QObject*>())
             : nullptr;
  ASSERT_NE(state, nullptr);
  Vr360PlayerController controller;
  view->setProperty("controller", QVariant::fromValue(&controller));
  ASSERT_TRUE(controller.initialize(QString::fromStdString(clip->string()), StereoLayout::mono,
                                    SphereCoverage::full));
  const auto centre = [](const QImage& p) { return p.pixelColor(p.width() / 2, p.height() / 2); };
  QImage picture;
  ASSERT_TRUE(testing::grab_until(window, picture, [&](const QImage& p) {
    return close_to(centre(p), testing::sector_colour(0));
  }));
  // From here the engine projects, which only its OpenGL renderer does.
  state->setFragmentProgram(false);
  controller.setOrientation(ImuOrientation::fromEuler(0, 0, 90));
  const bool shown = testing::grab_until(window, picture, [&](const QImage& p) {
    return close_to(centre(p), testing::sector_colour(2));
  });
  picture.save(app::testing::screenshot_folder() + "/vr360_hook_after_fallback_yaw_90.png");
  EXPECT_TRUE(shown) << colour_name(centre(picture)).toStdString();
}

TEST_F(DesktopView, the_player_shows_the_hud_over_the_view_and_a_drag_turns_it) {
  VR_VIDEO_WITH_OPENGL();
  auto clip =
      testing::still_clip(testing::equirect_pattern(1024, 512, 360), folder.path(), "sphere");
  ASSERT_TRUE(clip);
  QQmlApplicationEngine engine;
  QQuickWindow* window = testing::load_gl_window(engine, R"(
import QtQuick
import OrvelXr
Window {
    width: 900; height: 500; visible: true; color: "black"
    Vr360VideoPlayer {
        id: player
        anchors.fill: parent
        hud: Component {
            VrVideoHud { controller: player.controller; title: "Generated sphere" }
        }
    }
})");
  ASSERT_NE(window, nullptr);
  Vr360PlayerController controller;
  app::testing::find_item(window, "vr360VideoPlayer")
      ->setProperty("controller", QVariant::fromValue(&controller));
  ASSERT_TRUE(controller.initialize(QString::fromStdString(clip->string()), StereoLayout::mono,
                                    SphereCoverage::full));
  QImage picture;
  ASSERT_TRUE(testing::grab_until(window, picture, [](const QImage& p) {
    return close_to(p.pixelColor(p.width() / 2, p.height() / 3), testing::sector_colour(0));
  }));
  app::testing::settle();
  window->grabWindow().save(app::testing::screenshot_folder() + "/vr360_player_with_hud.png");

  // A drag of 160 pixels to the left turns the heading by a quarter degree a pixel; the pointer
  // is the X server's, moved by xdotool.
  const QPoint from = window->mapToGlobal(QPoint(600, 200));
  QStringList words{"mousemove", QString::number(from.x()), QString::number(from.y()), "mousedown",
                    "1"};
  for (int dx = 10; dx <= 160; dx += 10) {
    words << "sleep"
          << "0.02"
          << "mousemove" << QString::number(from.x() - dx) << QString::number(from.y());
  }
  words << "mouseup"
        << "1";
  QProcess xdotool;
  xdotool.start("xdotool", words);
  ASSERT_TRUE(test_support::eventually(
      [&] {
        QCoreApplication::processEvents();
        return xdotool.state() == QProcess::NotRunning;
      },
      std::chrono::seconds(20)));
  ASSERT_EQ(xdotool.exitCode(), 0) << xdotool.readAllStandardError().toStdString();
  (void)test_support::eventually(
      [&] {
        QCoreApplication::processEvents();
        return controller.headingOffset() > 30;
      },
      std::chrono::seconds(2));
  EXPECT_GT(controller.headingOffset(), 30);
  EXPECT_LE(controller.headingOffset(), 40);
}

TEST(PlayerInput, drags_turn_pinches_zoom_and_the_wheel_widens_when_scrolling_down) {
  Vr360PlayerController controller;
  Vr360PlayerInput input;
  input.setProperty("controller", QVariant::fromValue(&controller));
  input.scaleStarted();
  input.scaleUpdated(1, 1, 40, -20);
  EXPECT_DOUBLE_EQ(controller.headingOffset(), 350);
  EXPECT_DOUBLE_EQ(controller.pitchOffset(), -5);
  input.scaleUpdated(2, 2, 10, 10);
  EXPECT_DOUBLE_EQ(controller.fov(), 42.5) << "85 / 2";
  EXPECT_DOUBLE_EQ(controller.headingOffset(), 350) << "two pointers do not turn";
  // One notch down scrolls 100 pixels: 5 degrees wider.
  input.wheel(-120);
  EXPECT_DOUBLE_EQ(controller.fov(), 47.5);
}

TEST(DesktopViewState, the_hook_is_regenerated_once_after_changes_of_a_fifth_of_a_degree) {
  test_support::ScopedEnv hook("ORVELXR_VR360_HOOK", "1");
  test_support::TempFolder shaders;
  MpvItem item;
  ASSERT_NE(item.engine(), nullptr);
  Vr360PlayerController controller;
  DesktopVr360State state;
  state.setShaderFolder(shaders.path() / "cache");
  state.setItem(&item);
  state.setController(&controller);
  ASSERT_TRUE(
      controller.initialize("/nonexistent/clip.mkv", StereoLayout::mono, SphereCoverage::full));
  EXPECT_EQ(state.hookApplies(), 1) << "opening applies at once";
  EXPECT_TRUE(shaders.exists("cache/vr360_proj_0.glsl"));

  const auto wait = [] {
    (void)test_support::eventually(
        [] {
          QCoreApplication::processEvents();
          return false;
        },
        std::chrono::milliseconds(250));
  };
  controller.setOrientation(ImuOrientation::fromEuler(0, 0, 0.1));
  wait();
  EXPECT_EQ(state.hookApplies(), 1) << "0.1 degree is below the threshold";
  for (double yaw : {0.15, 0.2, 0.3})
    controller.setOrientation(ImuOrientation::fromEuler(0, 0, yaw));
  wait();
  EXPECT_EQ(state.hookApplies(), 2);
  EXPECT_TRUE(QString::fromStdString(shaders.read("cache/vr360_proj_1.glsl"))
                  .contains("const float yaw = 0.300;"));
  // The engine reads a path once: each apply writes a new one, and only the last two stay.
  controller.setOrientation(ImuOrientation::fromEuler(0, 0, 5));
  wait();
  EXPECT_EQ(state.hookApplies(), 3);
  EXPECT_FALSE(shaders.exists("cache/vr360_proj_0.glsl"));
  EXPECT_TRUE(shaders.exists("cache/vr360_proj_1.glsl"));
  EXPECT_TRUE(shaders.exists("cache/vr360_proj_2.glsl"));
}

}  // namespace
}  // namespace app::features::vr_video
