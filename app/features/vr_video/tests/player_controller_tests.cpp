#include <gtest/gtest.h>

#include <vector>

#include "app/features/vr_video/player_controller.h"

namespace app::features::vr_video {
namespace {

using std::chrono::milliseconds;

// How often a signal fired.
struct Count {
  int n = 0;
  int count() const { return n; }
};

// Counts what each notifier told, and records the calls that reached the attached player.
struct Watched {
  // Before the controller, which still calls its player's dispose when it goes.
  std::vector<QString> calls;
  Count playback, controls, projection, all;
  Vr360PlayerController controller;

  Watched() {
    QObject::connect(&controller, &Vr360PlayerController::playbackChanged,
                     [this] { ++playback.n; });
    QObject::connect(&controller, &Vr360PlayerController::controlsChanged,
                     [this] { ++controls.n; });
    QObject::connect(&controller, &Vr360PlayerController::projectionChanged,
                     [this] { ++projection.n; });
    QObject::connect(&controller, &Vr360PlayerController::changed, [this] { ++all.n; });
  }

  void clear() { playback = controls = projection = all = {}; }

  AttachedPlayer player(const void* owner, const QString& name) {
    AttachedPlayer p;
    p.owner = owner;
    p.open = [this, name](const QString& s, bool autoPlay) -> PlayerResult {
      calls.push_back(name + ":open " + s + (autoPlay ? " auto" : ""));
      return {};
    };
    p.play = [this, name] { calls.push_back(name + ":play"); };
    p.pause = [this, name] { calls.push_back(name + ":pause"); };
    p.seek = [this, name](Duration d) -> PlayerResult {
      calls.push_back(name + ":seek " + QString::number(d.count()));
      return {};
    };
    p.setVolume = [this, name](double v) -> PlayerResult {
      calls.push_back(name + ":volume " + QString::number(v));
      return {};
    };
    p.setRate = [this, name](double v) -> PlayerResult {
      calls.push_back(name + ":rate " + QString::number(v));
      return {};
    };
    p.dispose = [this, name] { calls.push_back(name + ":dispose"); };
    return p;
  }
};

TEST(PlayerController, starts_with_the_documented_values) {
  Vr360PlayerController c;
  EXPECT_FALSE(c.source());
  EXPECT_FALSE(c.isPlaying());
  EXPECT_EQ(c.volume(), 1.0);
  EXPECT_EQ(c.playbackSpeed(), 1.0);
  EXPECT_EQ(c.fov(), 85.0);
  EXPECT_EQ(c.stereoLayout(), StereoLayout::mono);
  EXPECT_EQ(c.coverage(), SphereCoverage::full);
  EXPECT_EQ(c.orientation(), ImuOrientation::identity());
}

TEST(PlayerController, values_are_clamped_and_small_fov_changes_are_dropped) {
  Watched w;
  w.controller.setFov(85.05);
  EXPECT_EQ(w.projection.count(), 0);
  w.controller.setFov(200);
  EXPECT_EQ(w.controller.fov(), 130.0);
  w.controller.addHeadingDelta(-10, 100);
  EXPECT_DOUBLE_EQ(w.controller.headingOffset(), 350.0);
  EXPECT_DOUBLE_EQ(w.controller.pitchOffset(), 85.0);
  w.controller.addHeadingDelta(370, -300);
  EXPECT_DOUBLE_EQ(w.controller.headingOffset(), 0.0);
  EXPECT_DOUBLE_EQ(w.controller.pitchOffset(), -85.0);

  w.controller.attachDesktopPlayer(w.player(&w, "a"));
  ASSERT_TRUE(w.controller.setVolume(1.5));
  ASSERT_TRUE(w.controller.setPlaybackSpeed(0.1));
  EXPECT_EQ(w.controller.volume(), 1.0);
  EXPECT_EQ(w.controller.playbackSpeed(), 0.25);
  EXPECT_EQ(w.calls, (std::vector<QString>{"a:volume 1", "a:rate 0.25"}));
}

TEST(PlayerController, each_notifier_fires_only_for_what_it_covers) {
  Watched w;
  w.controller.updatePlaybackState({.position = milliseconds(500)});
  EXPECT_EQ(w.playback.count(), 1);
  EXPECT_EQ(w.controls.count(), 0);
  EXPECT_EQ(w.all.count(), 1);

  w.clear();
  w.controller.updatePlaybackState({.position = milliseconds(500), .isPlaying = false});
  EXPECT_EQ(w.all.count(), 0) << "nothing changed, nobody is told";

  w.controller.updatePlaybackState({.duration = milliseconds(3000), .isBuffering = true});
  EXPECT_EQ(w.playback.count(), 1);
  EXPECT_EQ(w.controls.count(), 1);
  EXPECT_EQ(w.projection.count(), 0);

  w.clear();
  w.controller.setOrientation(ImuOrientation(1e-7, 0, 0, 1));
  EXPECT_EQ(w.projection.count(), 0);
  w.controller.setOrientation(ImuOrientation::fromEuler(0, 0, 10));
  EXPECT_EQ(w.projection.count(), 1);
  EXPECT_EQ(w.playback.count(), 0);

  w.clear();
  w.controller.setCoverage(SphereCoverage::half);
  EXPECT_EQ(w.playback.count(), 1);
  EXPECT_EQ(w.controls.count(), 1);
  EXPECT_EQ(w.projection.count(), 1);

  w.clear();
  ASSERT_TRUE(w.controller.seekTo(milliseconds(1200)));
  EXPECT_EQ(w.controller.position(), milliseconds(1200));
  EXPECT_EQ(w.playback.count(), 1);
  EXPECT_EQ(w.controls.count(), 0);
}

TEST(PlayerController, operations_reach_the_attached_player_and_a_stale_detach_is_ignored) {
  Watched w;
  int a = 0, b = 0;
  // Without a player the state still changes.
  ASSERT_TRUE(w.controller.initialize("/v/one.mp4", StereoLayout::leftRight, SphereCoverage::half));
  EXPECT_EQ(w.controller.source(), "/v/one.mp4");
  EXPECT_TRUE(w.controller.isPlaying());

  w.controller.attachDesktopPlayer(w.player(&a, "a"));
  w.controller.attachDesktopPlayer(w.player(&b, "b"));
  w.controller.detachDesktopPlayer(&a);
  EXPECT_EQ(w.controller.playerOwner(), &b);

  w.controller.togglePlay();
  w.controller.togglePlay();
  ASSERT_TRUE(w.controller.seekTo(milliseconds(2)));
  ASSERT_TRUE(
      w.controller.initialize("https://h/x.m3u8", StereoLayout::mono, SphereCoverage::full));
  w.controller.toggleVrDisplayMode();
  EXPECT_EQ(w.controller.vrDisplayMode(), VrDisplayMode::cardboardSplit);
  EXPECT_EQ(w.calls, (std::vector<QString>{"b:pause", "b:play", "b:seek 2000",
                                           "b:open https://h/x.m3u8 auto"}));
  w.controller.dispose();
  EXPECT_EQ(w.calls.back(), "b:dispose");
  EXPECT_FALSE(w.controller.hasPlayer());
}

TEST(PlayerController, a_failed_callback_reaches_the_caller_and_skips_the_notification) {
  Watched w;
  auto p = w.player(&w, "a");
  p.seek = [](Duration) -> PlayerResult {
    return tl::unexpected(PlayerError{PlayerError::Kind::Engine, "seek: no file"});
  };
  w.controller.attachDesktopPlayer(p);
  const auto result = w.controller.seekTo(milliseconds(900));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().text, "seek: no file");
  EXPECT_EQ(w.controller.position(), milliseconds(900)) << "the assigned state stays";
  EXPECT_EQ(w.playback.count(), 0);
}

TEST(PlayerController, the_imu_stream_drives_the_orientation_until_it_is_detached) {
  Watched w;
  ImuOrientationStream first, second;
  w.controller.attachImuStream(&first);
  w.controller.attachImuStream(&second);
  first.push(ImuOrientation::fromEuler(0, 0, 30));
  EXPECT_EQ(w.controller.orientation(), ImuOrientation::identity()) << "replaced subscription";
  second.push(ImuOrientation::fromEuler(0, 0, 30));
  EXPECT_NEAR(w.controller.orientation().yawDegrees(), 30, 1e-9);
  w.controller.addHeadingDelta(15, 0);
  EXPECT_NEAR(w.controller.fusedOrientation().yawDegrees(), 45, 1e-9);
  w.controller.addHeadingDelta(0, 10);
  EXPECT_EQ(w.controller.fusedOrientation(), w.controller.orientation().withOffset(10, 15));
  w.controller.recenterHeading();
  EXPECT_NEAR(w.controller.fusedOrientation().yawDegrees(), 30, 1e-9) << "head pose untouched";
  w.controller.detachImuStream();
  second.push(ImuOrientation::identity());
  EXPECT_NEAR(w.controller.orientation().yawDegrees(), 30, 1e-9);
}

}  // namespace
}  // namespace app::features::vr_video
