#include "app/features/vr_video/lobby/launch_rules.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "shared/test_support/eventually.h"

namespace app::features::vr_video::lobby {
namespace {

using std::nullopt;
using namespace std::chrono_literals;

bool events_until(const std::function<bool()>& condition) {
  return test_support::eventually([&] {
    QCoreApplication::processEvents();
    return condition();
  });
}

TEST(LaunchRules, resumes_only_past_two_seconds_and_before_ninety_five_percent) {
  struct Case {
    std::optional<qint64> position, duration, resumeOverride, durationOverride;
    std::optional<qint64> expected;
  };
  const std::vector<Case> cases{
      {2000, 100000, nullopt, nullopt, nullopt},
      {2001, 100000, nullopt, nullopt, 2001},
      {96000, 100000, nullopt, nullopt, nullopt},
      {95000, 100000, nullopt, nullopt, nullopt},
      {94999, 100000, nullopt, nullopt, 94999},
      {50000, nullopt, nullopt, nullopt, 50000},
      {50000, 0, nullopt, nullopt, 50000},
      // The stored position wins over the server's; a missing one takes the server's.
      {30000, nullopt, 60000, nullopt, 30000},
      {nullopt, nullopt, 60000, 100000, 60000},
      {nullopt, nullopt, 97000, 100000, nullopt},
      {97000, 200000, nullopt, 100000, 97000},
      {nullopt, nullopt, nullopt, nullopt, nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(resumePositionMs(c.position, c.duration, c.resumeOverride, c.durationOverride),
              c.expected)
        << c.position.value_or(-1) << " of " << c.duration.value_or(-1);
  }
}

TEST(LaunchRules, titles_are_the_last_path_part_without_extension) {
  const std::vector<std::pair<QString, QString>> cases{
      {"/videos/alps/Flight_360.mp4", "Flight_360"},
      {"https://cdn.example/v/lake.m3u8?token=abc#t", "lake"},
      {"rtsp://cam.lan/live", "live"},
      {"/videos/.hidden", ".hidden"},
      {"https://cdn.example/", "https://cdn.example/"},
  };
  for (const auto& [source, title] : cases)
    EXPECT_EQ(defaultTitle(source), title) << source.toStdString();
}

TEST(LaunchRules, keys_act_by_what_the_screen_shows) {
  using A = LobbyKeyAction;
  struct Case {
    int key;
    bool player, spatial, full;
    A expected;
  };
  const std::vector<Case> cases{
      {Qt::Key_R, false, false, false, A::none},
      {Qt::Key_R, false, true, false, A::recenter},
      {Qt::Key_R, true, false, false, A::recenter},
      {Qt::Key_F, false, false, false, A::toggleFullScreen},
      {Qt::Key_Escape, false, false, true, A::leaveFullScreen},
      {Qt::Key_Escape, false, false, false, A::none},
      {Qt::Key_Escape, true, false, true, A::leaveFullScreen},
      {Qt::Key_Escape, true, false, false, A::leavePlayer},
      {Qt::Key_Space, false, true, false, A::none},
      {Qt::Key_Space, true, false, false, A::togglePlay},
      {Qt::Key_Left, true, false, false, A::seekBack},
      {Qt::Key_Right, true, false, false, A::seekForward},
      {Qt::Key_Up, true, false, false, A::volumeUp},
      {Qt::Key_Down, true, false, false, A::volumeDown},
      {Qt::Key_M, true, false, false, A::toggleMute},
      {Qt::Key_M, false, false, false, A::none},
      {Qt::Key_Q, true, true, true, A::none},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(lobbyKeyAction(c.key, c.player, c.spatial, c.full), c.expected)
        << c.key << " player " << c.player << " spatial " << c.spatial << " full " << c.full;
  }
}

TEST(LaunchRules, seeks_stay_within_the_video) {
  EXPECT_EQ(seekTargetMs(4000, 60000, -10000), 0);
  EXPECT_EQ(seekTargetMs(55000, 60000, 10000), 60000);
  EXPECT_EQ(seekTargetMs(20000, 60000, 10000), 30000);
  EXPECT_EQ(seekTargetMs(20000, 0, 10000), 0);
}

TEST(LaunchRules, mute_twice_restores_and_a_tiny_volume_unmutes_to_full) {
  VolumeKeys keys;
  EXPECT_DOUBLE_EQ(keys.toggleMute(0.6), 0.0);
  EXPECT_DOUBLE_EQ(keys.toggleMute(0.0), 0.6);
  EXPECT_DOUBLE_EQ(keys.toggleMute(0.03), 0.0);
  EXPECT_DOUBLE_EQ(keys.lastVolume, 0.03);
  EXPECT_DOUBLE_EQ(keys.toggleMute(0.0), 1.0);

  VolumeKeys arrows;
  EXPECT_DOUBLE_EQ(arrows.up(0.95), 1.0);
  EXPECT_NEAR(arrows.up(0.3), 0.4, 1e-12);
  EXPECT_NEAR(arrows.lastVolume, 0.4, 1e-12);
  EXPECT_DOUBLE_EQ(arrows.down(0.05), 0.0);
  EXPECT_NEAR(arrows.up(0.0), 0.1, 1e-12);
}

TEST(LaunchRules, a_newer_launch_drops_the_pending_resume_seek) {
  DelayedResume resume(20ms);
  QString current = "first.mp4";
  std::vector<qint64> seeks;
  const auto now = [&] { return current; };
  resume.schedule("first.mp4", 30000, now, [&](qint64 ms) { seeks.push_back(ms); });
  current = "second.mp4";
  resume.schedule("second.mp4", 45000, now, [&](qint64 ms) { seeks.push_back(ms); });
  ASSERT_TRUE(events_until([&] { return !seeks.empty(); }));
  test_support::eventually(
      [] {
        QCoreApplication::processEvents();
        return false;
      },
      60ms);
  EXPECT_EQ(seeks, std::vector<qint64>{45000});

  // Gone before it was due: nothing runs.
  bool ran = false;
  {
    DelayedResume closed(10ms);
    closed.schedule(
        "a", 5000, [] { return QString("a"); }, [&](qint64) { ran = true; });
  }
  test_support::eventually(
      [] {
        QCoreApplication::processEvents();
        return false;
      },
      40ms);
  EXPECT_FALSE(ran);
}

TEST(LaunchRules, progress_is_saved_while_wanted_and_not_after_stop) {
  ProgressTimer timer(10ms);
  bool playing = false;
  int saves = 0, older = 0;
  timer.start([] { return true; }, [&] { ++older; });
  timer.start([&] { return playing; }, [&] { ++saves; });
  test_support::eventually(
      [] {
        QCoreApplication::processEvents();
        return false;
      },
      40ms);
  EXPECT_EQ(saves, 0);
  EXPECT_EQ(older, 0);
  playing = true;
  ASSERT_TRUE(events_until([&] { return saves >= 2; }));
  timer.stop();
  const int stopped_at = saves;
  test_support::eventually(
      [] {
        QCoreApplication::processEvents();
        return false;
      },
      40ms);
  EXPECT_EQ(saves, stopped_at);
  EXPECT_FALSE(timer.running());
}

}  // namespace
}  // namespace app::features::vr_video::lobby
