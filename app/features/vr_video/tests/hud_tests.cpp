#include <gtest/gtest.h>

#include <QtQml/qqmlextensionplugin.h>

#include <QCoreApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

#include "app/features/vr_video/hud_state.h"
#include "app/features/vr_video/player_controller.h"
#include "app/testing/offscreen_window.h"
#include "shared/test_support/eventually.h"

namespace app::features::vr_video {
namespace {

using std::chrono::milliseconds;

struct Hud {
  Vr360PlayerController controller;
  VrVideoHudState state;
  Hud() { state.setController(&controller); }
  void at(int positionMs, int durationMs) {
    controller.updatePlaybackState(
        {.position = milliseconds(positionMs), .duration = milliseconds(durationMs)});
  }
};

bool hides_within(VrVideoHudState& state, milliseconds limit) {
  return test_support::eventually(
      [&] {
        QCoreApplication::processEvents();
        return !state.shown();
      },
      limit);
}

TEST(VideoHud, times_read_as_minutes_and_seconds_or_hours) {
  struct Case {
    double ms;
    const char* text;
  };
  for (const Case c : {Case{65000, "01:05"}, Case{3725000, "1:02:05"}, Case{0, "00:00"},
                       Case{59999, "00:59"}, Case{36000000, "10:00:00"}, Case{-5, "00:00"}}) {
    EXPECT_EQ(VrVideoHudState::formatDuration(c.ms), c.text) << c.ms;
  }
  EXPECT_EQ(VrVideoHudState::speedLabel(1.0), "1.0x");
  EXPECT_EQ(VrVideoHudState::speedLabel(1.25), "1.25x");
  EXPECT_EQ(VrVideoHudState::speedLabel(0.5), "0.5x");
  EXPECT_EQ(VrVideoHudState::speedLabel(2), "2.0x");
}

TEST(VideoHud, ten_second_jumps_stay_inside_the_media_and_need_a_duration) {
  Hud hud;
  hud.state.seekRelative(10000);
  EXPECT_EQ(hud.controller.position(), milliseconds(0)) << "no duration: nothing happens";
  EXPECT_EQ(hud.state.sliderValue(), 0.0);
  hud.at(4000, 60000);
  hud.state.seekRelative(-10000);
  EXPECT_EQ(hud.controller.position(), milliseconds(0));
  hud.at(55500, 60000);
  hud.state.seekRelative(10000);
  EXPECT_EQ(hud.controller.position(), milliseconds(60000));
  EXPECT_DOUBLE_EQ(hud.state.sliderValue(), 1.0);
}

TEST(VideoHud, mute_restores_the_huds_own_remembered_volume) {
  struct Case {
    double start;
    std::optional<double> dragged;
    double restored;
  };
  for (const Case c : {Case{0.03, {}, 1.0}, Case{0.6, {}, 0.6}, Case{0.6, 0.04, 0.6}}) {
    Hud hud;
    ASSERT_TRUE(hud.controller.setVolume(c.start));
    if (c.dragged) {
      hud.state.volumeDragged(*c.dragged);
      ASSERT_TRUE(hud.controller.setVolume(c.start));
    }
    hud.state.toggleMute();
    EXPECT_EQ(hud.controller.volume(), 0.0);
    EXPECT_EQ(hud.state.muteTooltip(), "Unmute (M)");
    EXPECT_EQ(hud.state.muteIcon(), "muted");
    hud.state.toggleMute();
    EXPECT_DOUBLE_EQ(hud.controller.volume(), c.restored) << c.start;
  }
  // Muted elsewhere (the lobby's key): the HUD restores its own memory, 1.0 by default.
  Hud other;
  ASSERT_TRUE(other.controller.setVolume(0.0));
  other.state.toggleMute();
  EXPECT_EQ(other.controller.volume(), 1.0);
}

TEST(VideoHud, pills_name_the_format_and_tapping_them_changes_it) {
  Hud hud;
  int changes = 0;
  QObject::connect(&hud.state, &VrVideoHudState::formatChanged, [&] { ++changes; });
  hud.controller.setStereoLayout(StereoLayout::topBottom);
  EXPECT_EQ(hud.state.formatLine(), "360° Sphere • 2D Mono");
  EXPECT_EQ(hud.state.stereoPill(), "2D");
  hud.state.toggleStereo();
  EXPECT_EQ(hud.controller.stereoLayout(), StereoLayout::leftRight);
  EXPECT_EQ(hud.state.stereoPill(), "SBS 3D");
  hud.state.cycleProjection();
  EXPECT_EQ(hud.state.projectionPill(), "180°");
  EXPECT_EQ(hud.state.formatLine(), "VR180° • 3D Side-by-Side");
  hud.state.cycleProjection();
  hud.state.cycleProjection();
  EXPECT_EQ(hud.controller.coverage(), SphereCoverage::full);
  EXPECT_EQ(changes, 4);

  ASSERT_TRUE(hud.controller.setPlaybackSpeed(1.005));
  EXPECT_FALSE(hud.state.speedHighlighted());
  EXPECT_TRUE(hud.state.isCurrentSpeed(1.0));
  hud.state.setSpeed(1.5);
  EXPECT_TRUE(hud.state.speedHighlighted());
  EXPECT_EQ(hud.state.speedText(), "1.5x");
}

TEST(VideoHud, hides_after_the_delay_only_while_playing_and_not_scrubbing) {
  Hud hud;
  hud.state.setHideDelayMs(50);
  hud.at(1000, 60000);
  hud.state.restartHideTimer();
  EXPECT_FALSE(hides_within(hud.state, milliseconds(200))) << "paused: it never hides";
  EXPECT_FALSE(hud.state.hideTimerRunning()) << "and no new countdown starts";

  hud.state.togglePlay();
  ASSERT_TRUE(hud.controller.isPlaying());
  EXPECT_TRUE(hides_within(hud.state, milliseconds(1000)));
  hud.state.toggleHudVisibility();
  EXPECT_TRUE(hud.state.shown());

  hud.state.scrubStarted(0.5);
  EXPECT_EQ(hud.state.elapsedText(), "00:30");
  EXPECT_FALSE(hides_within(hud.state, milliseconds(200))) << "a drag holds the HUD";
  hud.state.scrubMoved(0.25);
  EXPECT_EQ(hud.controller.position(), milliseconds(1000)) << "not sought while dragging";
  hud.state.scrubEnded(0.25);
  EXPECT_EQ(hud.controller.position(), milliseconds(15000));
  EXPECT_TRUE(hides_within(hud.state, milliseconds(1000)));
}

TEST(VideoHud, the_hud_draws_over_the_video_with_its_bars_and_pills) {
  QQmlApplicationEngine engine;
  QQuickWindow* window = app::testing::load_offscreen_window(engine, R"(
import QtQuick
import OrvelXr
Window {
    width: 900; height: 500; visible: true; color: "#202a36"
    VrVideoHud { anchors.fill: parent; title: "Mountain Flight 360"; theaterMode: false
                 qualityAvailable: true; qualityLabel: "720p" }
})");
  ASSERT_NE(window, nullptr);
  auto* hud = app::testing::find_item(window, "vrVideoHud");
  ASSERT_NE(hud, nullptr);
  Vr360PlayerController controller;
  hud->setProperty("controller", QVariant::fromValue(&controller));
  controller.updatePlaybackState(
      {.position = milliseconds(65000), .duration = milliseconds(3725000)});
  ASSERT_TRUE(controller.setPlaybackSpeed(1.25));
  app::testing::settle();
  auto* quality = app::testing::find_item(window, "hudQualityPill");
  ASSERT_NE(quality, nullptr);
  EXPECT_TRUE(quality->isVisible());
  const QImage picture = window->grabWindow();
  EXPECT_TRUE(picture.save(app::testing::screenshot_folder() + "/vr_video_hud.png"));

  hud->setProperty("theaterMode", true);
  app::testing::settle();
  EXPECT_FALSE(app::testing::find_item(window, "hudProjectionPill")->isVisible());
  EXPECT_TRUE(app::testing::find_item(window, "hudBrightnessSlider")->isVisible());
  EXPECT_TRUE(
      window->grabWindow().save(app::testing::screenshot_folder() + "/vr_video_hud_theater.png"));

  // The controls are wider than the bar here: the row scrolls sideways to its last button,
  // which stands whole in the row's height.
  auto* row = app::testing::find_item(window, "hudControlsRow");
  auto* last = app::testing::find_item(window, "hudFullScreenButton");
  ASSERT_NE(row, nullptr);
  ASSERT_NE(last, nullptr);
  const auto in_view = [&] {
    const QRectF box = last->mapRectToItem(row, QRectF(0, 0, last->width(), last->height()));
    return QRectF(0, 0, row->width(), row->height()).contains(box);
  };
  EXPECT_FALSE(in_view());
  row->setProperty("contentX", row->property("contentWidth").toReal() - row->width());
  app::testing::settle();
  EXPECT_TRUE(in_view());
}

}  // namespace
}  // namespace app::features::vr_video
