#include <gtest/gtest.h>

#include <QCoreApplication>

#include <mpv/client.h>

#include <functional>

#include "app/features/vr_video/engine_binding.h"
#include "app/features/vr_video/mpv_engine.h"
#include "app/features/vr_video/player_controller.h"
#include "app/features/vr_video/tests/test_media.h"
#include "shared/test_support/eventually.h"
#include "shared/test_support/facility.h"
#include "shared/test_support/temp_folder.h"

namespace app::features::vr_video {
namespace {

using std::chrono::milliseconds;

bool settles(const std::function<bool()>& condition) {
  return test_support::eventually(
      [&] {
        QCoreApplication::processEvents();
        return condition();
      },
      std::chrono::seconds(15));
}

// A controller played by a real engine that decodes without drawing.
class EnginePlayback : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::ffmpeg_installed()) ORVELXR_FACILITY_SKIP() << "ffmpeg is not installed";
    auto clip = testing::test_picture_clip(folder.path(), 3.0);
    ASSERT_TRUE(clip) << "ffmpeg made no clip";
    clip_ = QString::fromStdString(clip->string());
    auto created = MpvEngine::create({.videoOutput = "null", .hardwareDecoding = "no"});
    ASSERT_TRUE(created) << created.error().text.toStdString();
    engine = std::move(*created);
    binding = std::make_unique<EngineBinding>(
        this, *engine, EngineBinding::Hooks{.log = [this](const QString& l) { logs << l; }});
    binding->bind(&controller);
  }

  test_support::TempFolder folder;
  QString clip_;
  Vr360PlayerController controller;
  std::unique_ptr<MpvEngine> engine;
  std::unique_ptr<EngineBinding> binding;
  QStringList logs;
};

TEST_F(EnginePlayback, a_clip_plays_pauses_seeks_and_ends_paused_on_its_last_frame) {
  ASSERT_TRUE(controller.initialize(clip_, StereoLayout::mono, SphereCoverage::flat));
  ASSERT_TRUE(settles([&] { return controller.durationMs() > 2900; }));
  EXPECT_NEAR(controller.durationMs(), 3000, 100);
  ASSERT_TRUE(settles([&] { return controller.isPlaying() && controller.positionMs() > 200; }));

  controller.pause();
  ASSERT_TRUE(settles([&] { return !engine->isPlaying(); }));
  EXPECT_FALSE(controller.isPlaying());
  const double paused_at = controller.positionMs();
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  EXPECT_NEAR(controller.positionMs(), paused_at, 1.0);

  ASSERT_TRUE(controller.seekTo(milliseconds(2000)));
  ASSERT_TRUE(settles([&] { return std::abs(engine->position().count() / 1000.0 - 2000) < 60; }));
  EXPECT_FALSE(controller.isPlaying()) << "a seek does not start a paused clip";

  int ended = 0;
  QObject::connect(engine.get(), &MpvEngine::endReached, [&] { ++ended; });
  controller.play();
  ASSERT_TRUE(settles([&] { return ended == 1; }));
  ASSERT_TRUE(settles([&] { return !controller.isPlaying(); }));
  EXPECT_GT(controller.positionMs(), 2800);

  // Play at the end starts the clip again.
  controller.play();
  ASSERT_TRUE(settles([&] { return controller.isPlaying() && controller.positionMs() < 1500; }));
}

TEST_F(EnginePlayback, volume_and_speed_reach_the_engine_on_its_own_scale) {
  ASSERT_TRUE(controller.setVolume(0.4));
  ASSERT_TRUE(controller.setPlaybackSpeed(2.0));
  ASSERT_TRUE(controller.initialize(clip_, StereoLayout::mono, SphereCoverage::flat));
  ASSERT_TRUE(settles([&] { return controller.positionMs() > 100; }));
  double volume = 0, speed = 0;
  auto* h = engine->handle()->get();
  ASSERT_GE(mpv_get_property(h, "volume", MPV_FORMAT_DOUBLE, &volume), 0);
  ASSERT_GE(mpv_get_property(h, "speed", MPV_FORMAT_DOUBLE, &speed), 0);
  EXPECT_DOUBLE_EQ(volume, 40.0);
  EXPECT_DOUBLE_EQ(speed, 2.0);
}

TEST_F(EnginePlayback, a_broken_file_is_reported_and_nothing_plays) {
  folder.write("broken.mp4", "not a video at all");
  ASSERT_TRUE(controller.initialize(QString::fromStdString((folder / "broken.mp4").string()),
                                    StereoLayout::mono, SphereCoverage::full));
  ASSERT_TRUE(settles([&] { return logs.filter("[MPV ERROR]").size() == 1; }))
      << logs.join("\n").toStdString();
  EXPECT_FALSE(engine->isPlaying());
  ASSERT_TRUE(settles([&] { return !controller.isPlaying(); }));
}

TEST_F(EnginePlayback, sources_outside_files_and_network_urls_are_refused) {
  for (const char* source : {"relative/clip.mp4", "av://lavfi:testsrc", "ytdl://x", "edl://a",
                             "memory://abc", "file://server/share/a.mp4", "   "}) {
    const auto result = controller.initialize(source, StereoLayout::mono, SphereCoverage::full);
    if (QString(source).trimmed().isEmpty()) continue;
    ASSERT_FALSE(result) << source;
    EXPECT_EQ(result.error().kind, PlayerError::Kind::Unsupported) << source;
  }
  struct Case {
    const char* source;
    const char* media;
  };
  for (const Case c :
       {Case{"file:///v/a%20b.mp4", "/v/a b.mp4"}, Case{"/v/c.mkv", "/v/c.mkv"},
        Case{"https://h:32400/v.m3u8?X-Plex-Token=t", "https://h:32400/v.m3u8?X-Plex-Token=t"},
        Case{"rtsp://cam.local/s", "rtsp://cam.local/s"}}) {
    EXPECT_EQ(engine_media(c.source).value_or("refused"), c.media) << c.source;
  }
}

}  // namespace
}  // namespace app::features::vr_video
