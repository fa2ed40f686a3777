#include "app/features/vr_video/lobby/lobby_playback.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <chrono>

#include <QCoro/QCoroTimer>

#include "app/features/vr_video/lobby/lobby_state.h"
#include "app/features/vr_video/remote/tests/remote_test_server.h"
#include "app/services/data_protection.h"
#include "app/services/native/testing/fake_native_core_api.h"
#include "app/services/storage_service.h"
#include "shared/test_support/eventually.h"
#include "shared/test_support/temp_folder.h"

namespace app::features::vr_video::lobby {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;
using testing::ListingClient;

bool events_until(const std::function<bool()>& condition) {
  return test_support::eventually([&] {
    QCoreApplication::processEvents();
    return condition();
  });
}

/// Lets the event loop run for `time` (for things that must not happen).
void run_events_for(std::chrono::milliseconds time) { QCoro::waitFor(QCoro::sleepFor(time)); }

std::optional<std::int64_t> stored(services::StorageService& storage, const QString& key,
                                   const char* field) {
  return integer_of(storage.getVrVideoState(key), field);
}

class LobbyPlayback : public ::testing::Test {
 protected:
  LobbyPlayback() {
    services::set_data_protection(services::make_fake_protection());
    storage.init(std::make_shared<core::Preferences>(folder / "prefs.json"));
    remote::RemoteServerConfig server;
    server.id = "srv";
    server.baseUrl = "http://media.lan";
    storage.saveVrVideoRemoteServer(server.toJson());
    state = std::make_unique<VrVideoLobbyState>(storage, std::make_unique<VrVideoLibraryService>(),
                                                [this](const remote::RemoteServerConfig& config) {
                                                  auto made =
                                                      std::make_unique<ListingClient>(config.id);
                                                  client = made.get();
                                                  return made;
                                                });
    state->loadInitialState();
    make_playback(60ms);
  }
  void make_playback(std::chrono::milliseconds progressInterval) {
    PlaybackLinks links;
    links.setFullScreen = [this](bool on) { windowSwitches.push_back(on); };
    links.presentError = [this](const QString& text) { errors.push_back(text); };
    links.resumeDelay = 50ms;
    links.progressInterval = progressInterval;
    playback.reset();
    playback = std::make_unique<VrVideoLobbyPlayback>(storage, *state, links, false);
  }
  ~LobbyPlayback() override {
    playback.reset();
    state.reset();
    services::set_data_protection(nullptr);
  }

  /// The engine's report of where playback stands.
  void engine_at(qint64 positionMs, qint64 durationMs) {
    playback->controller().updatePlaybackState({.position = std::chrono::milliseconds(positionMs),
                                                .duration = std::chrono::milliseconds(durationMs)});
  }
  remote::RemoteMediaNode remote_video(const char* title = "Alps_180") {
    auto n = testing::node("v1", title, false);
    n.serverId = "srv";
    n.durationMs = 100000;
    n.viewOffsetMs = 30000;
    n.thumbnailUrl = "http://media.lan/thumb?api_key=k";
    return n;
  }

  test_support::TempFolder folder;
  services::native::testing::FakeNativeCoreApi api;
  services::StorageService storage{api};
  ListingClient* client = nullptr;
  std::unique_ptr<VrVideoLobbyState> state;
  std::unique_ptr<VrVideoLobbyPlayback> playback;
  std::vector<bool> windowSwitches;
  QStringList errors;
};

TEST_F(LobbyPlayback, a_launch_records_the_video_opens_it_and_shows_the_player) {
  playback->launchVideo({.source = "  /videos/trip_sbs.mp4 ",
                         .coverage = SphereCoverage::half,
                         .stereo = StereoLayout::leftRight,
                         .durationMsOverride = 90000});
  EXPECT_TRUE(playback->playing());
  EXPECT_EQ(playback->currentSource(), "/videos/trip_sbs.mp4");
  EXPECT_EQ(playback->currentTitle(), "trip_sbs");
  EXPECT_EQ(playback->controller().sourceText(), "/videos/trip_sbs.mp4");
  EXPECT_EQ(playback->controller().coverage(), SphereCoverage::half);
  EXPECT_EQ(state->recentKeys(), QStringList{"/videos/trip_sbs.mp4"});
  const auto saved = *storage.getVrVideoState("/videos/trip_sbs.mp4");
  EXPECT_EQ(saved["stereo"], 2);
  EXPECT_EQ(saved["coverage"], 1);
  EXPECT_EQ(saved["durationMs"], 90000);
  EXPECT_EQ(saved["title"], "trip_sbs");
  EXPECT_FALSE(saved.contains("streamUrl")) << "the source is the key";
  EXPECT_TRUE(playback->progressTimerRunning());

  // A blank source launches nothing.
  playback->exitInlinePlayer();
  playback->launchVideo({.source = "   "});
  EXPECT_FALSE(playback->playing());
  EXPECT_EQ(state->recentKeys().size(), 1);
}

TEST_F(LobbyPlayback, resume_happens_only_between_two_seconds_and_ninety_five_percent) {
  struct Case {
    std::optional<qint64> storedPosition, storedDuration;
    std::optional<qint64> resumeOverride, durationOverride;
    qint64 expected;  // 0: from the beginning
  };
  const std::vector<Case> cases{
      {2000, 100000, {}, {}, 0},      {2001, 100000, {}, {}, 2001},
      {96000, 100000, {}, {}, 0},     {94000, 100000, {}, {}, 94000},
      {50000, {}, {}, {}, 50000},     {50000, 0, {}, {}, 50000},
      {{}, {}, 30000, 100000, 30000}, {{}, {}, 97000, 100000, 0},
      {40000, {}, 30000, 41000, 0},  // the stored position wins, the override duration counts
  };
  int n = 0;
  for (const auto& c : cases) {
    const QString key = QString("/v/case%1.mp4").arg(n++);
    if (c.storedPosition) {
      storage.saveVrVideoState(key, 0, c.storedDuration, 0, c.storedPosition);
    }
    playback->controller().updatePlaybackState({.position = Duration{0}});
    playback->launchVideo({.source = key,
                           .resumeMsOverride = c.resumeOverride,
                           .durationMsOverride = c.durationOverride});
    run_events_for(120ms);
    EXPECT_EQ(playback->controller().position(), std::chrono::milliseconds(c.expected))
        << key.toStdString();
  }
}

TEST_F(LobbyPlayback, a_newer_launch_drops_the_pending_resume_seek) {
  storage.saveVrVideoState("/v/first.mp4", 0, 100000, 0, 50000);
  playback->launchVideo({.source = "/v/first.mp4"});
  playback->launchVideo({.source = "/v/second.mp4"});
  run_events_for(150ms);
  EXPECT_EQ(playback->controller().position(), Duration{0});
  EXPECT_EQ(state->recentKeys(), (QStringList{"/v/second.mp4", "/v/first.mp4"}));
}

TEST_F(LobbyPlayback, the_progress_is_saved_while_playing_and_when_leaving) {
  playback->launchVideo({.source = "/v/a.mp4", .stereo = StereoLayout::leftRight});
  engine_at(12345, 60000);
  ASSERT_TRUE(events_until([&] { return stored(storage, "/v/a.mp4", "positionMs") == 12345; }));
  engine_at(20000, 60000);
  playback->controller().setCoverage(SphereCoverage::flat);
  playback->exitInlinePlayer();
  EXPECT_FALSE(playback->playing());
  EXPECT_FALSE(playback->progressTimerRunning());
  EXPECT_FALSE(playback->controller().isPlaying());
  EXPECT_EQ(stored(storage, "/v/a.mp4", "positionMs"), 20000);
  EXPECT_EQ(stored(storage, "/v/a.mp4", "durationMs"), 60000);
  EXPECT_EQ(stored(storage, "/v/a.mp4", "coverage"), 2);
  EXPECT_EQ(stored(storage, "/v/a.mp4", "stereo"), 2);

  // Leaving the screen while playing saves too, and leaves full screen.
  playback->launchVideo({.source = "/v/b.mp4"});
  playback->toggleFullScreen();
  engine_at(7000, 60000);
  playback.reset();
  EXPECT_EQ(stored(storage, "/v/b.mp4", "positionMs"), 7000);
  EXPECT_EQ(windowSwitches, (std::vector<bool>{true, false}));
}

TEST_F(LobbyPlayback, leaving_before_the_player_knows_the_video_keeps_its_resume_point) {
  storage.saveVrVideoState("/v/long.mp4", 0, 600000, 0, 240000);
  playback->launchVideo({.source = "/v/long.mp4"});
  ASSERT_TRUE(playback->playing());
  playback->exitInlinePlayer();
  EXPECT_EQ(stored(storage, "/v/long.mp4", "positionMs"), 240000);
  EXPECT_EQ(stored(storage, "/v/long.mp4", "durationMs"), 600000);

  playback->launchVideo({.source = "/v/long.mp4"});
  ASSERT_TRUE(events_until([&] { return playback->controller().position() == 240000ms; }));
  engine_at(250000, 600000);

  // The next video is not given the last one's position while it opens.
  playback->exitInlinePlayer();
  playback->launchVideo({.source = "/v/next.mp4"});
  playback->saveCurrentVideoProgress();
  EXPECT_EQ(stored(storage, "/v/next.mp4", "positionMs"), std::nullopt);
  EXPECT_EQ(stored(storage, "/v/next.mp4", "durationMs"), std::nullopt);
  EXPECT_EQ(playback->controller().position(), 0ms);
  EXPECT_EQ(stored(storage, "/v/long.mp4", "positionMs"), 250000);
}

TEST_F(LobbyPlayback, leaving_before_the_resume_seek_keeps_and_reports_the_resume_point) {
  // The player already knows the video but has not yet moved to where the user left off.
  QCoro::waitFor(playback->playRemoteVideo(remote_video()));
  ASSERT_TRUE(playback->playing());
  engine_at(400, 100000);
  playback->exitInlinePlayer();
  EXPECT_EQ(stored(storage, remote_video().storageKey(), "positionMs"), 30000);
  ASSERT_TRUE(events_until([&] { return !client->stops.empty(); }));
  EXPECT_EQ(client->stops[0], (std::pair<QString, std::int64_t>{"v1", 30000}));
}

TEST_F(LobbyPlayback, a_remote_video_keeps_its_key_its_address_and_reports_where_it_stopped) {
  QCoro::waitFor(playback->playRemoteVideo(remote_video()));
  ASSERT_TRUE(playback->playing());
  const QString key = remote_video().storageKey();
  const QString address = "http://media.lan/stream/v1?q=0";
  EXPECT_EQ(playback->currentKey(), key);
  EXPECT_EQ(playback->currentSource(), address);
  EXPECT_EQ(playback->controller().coverage(), SphereCoverage::half) << "the title's format";
  EXPECT_EQ(state->recentKeys(), QStringList{key});
  const auto saved = *storage.getVrVideoState(key);
  EXPECT_EQ(saved["streamUrl"], address.toStdString());
  EXPECT_EQ(saved["title"], "Alps_180");
  EXPECT_EQ(saved["thumbnailUrl"], "http://media.lan/thumb?api_key=k");
  EXPECT_EQ(saved["durationMs"], 100000);
  ASSERT_TRUE(events_until([&] { return playback->controller().position() == 30000ms; }))
      << "the server's resume position";

  engine_at(41000, 100000);
  playback->exitInlinePlayer();
  ASSERT_TRUE(events_until([&] { return !client->stops.empty(); }));
  EXPECT_EQ(client->stops[0], (std::pair<QString, std::int64_t>{"v1", 41000}));

  // A local launch afterwards is no longer the server's.
  playback->launchVideo({.source = "/v/local.mp4"});
  EXPECT_FALSE(playback->currentRemoteNode());
  playback->exitInlinePlayer();
  EXPECT_EQ(client->stops.size(), 1u);
}

TEST_F(LobbyPlayback, a_failed_stream_address_is_shown_and_the_lobby_stays) {
  client->fail = true;
  QCoro::waitFor(playback->playRemoteVideo(remote_video()));
  EXPECT_FALSE(playback->playing());
  EXPECT_TRUE(state->recentKeys().isEmpty());
  EXPECT_EQ(errors, QStringList{"Network error: down"});

  // A node of a server that is gone does nothing at all.
  auto orphan = remote_video();
  orphan.serverId = "removed";
  QCoro::waitFor(playback->playRemoteVideo(orphan));
  EXPECT_EQ(client->streamRequests.size(), 1u);
  EXPECT_EQ(errors.size(), 1);
}

TEST_F(LobbyPlayback, a_source_the_player_refuses_is_reported_and_the_lobby_stays) {
  int owner = 0;
  AttachedPlayer refusing;
  refusing.owner = &owner;
  refusing.open = [](const QString&, bool) -> PlayerResult {
    return tl::unexpected(PlayerError{PlayerError::Kind::Unsupported, "Cannot open ftp://x/a.mp4"});
  };
  playback->controller().attachDesktopPlayer(refusing);
  playback->launchVideo({.source = "ftp://x/a.mp4"});
  EXPECT_FALSE(playback->playing());
  EXPECT_FALSE(playback->progressTimerRunning());
  EXPECT_EQ(errors, QStringList{"Cannot open ftp://x/a.mp4"});
}

TEST_F(LobbyPlayback, a_quality_switch_replays_the_node_from_the_saved_position) {
  // No periodic save between the one below and the switch: it would store the switch's position.
  make_playback(std::chrono::hours(1));
  // Without a server's video the menu does nothing.
  QCoro::waitFor(playback->switchStreamQuality("720p"));
  EXPECT_EQ(playback->streamQuality(), remote::StreamQuality::original);

  QCoro::waitFor(playback->playRemoteVideo(remote_video()));
  ASSERT_TRUE(events_until([&] { return playback->controller().position() == 30000ms; }));
  engine_at(60000, 100000);
  playback->saveCurrentVideoProgress();
  engine_at(63000, 100000);
  const QString label = remote::caps(remote::StreamQuality::p720).label;
  QCoro::waitFor(playback->switchStreamQuality(label));
  EXPECT_EQ(playback->streamQuality(), remote::StreamQuality::p720);
  ASSERT_EQ(client->streamRequests.size(), 2u);
  EXPECT_EQ(client->streamRequests[1].second, remote::StreamQuality::p720);
  EXPECT_EQ(playback->currentSource(), "http://media.lan/stream/v1?q=2");
  EXPECT_TRUE(playback->playing());
  ASSERT_TRUE(events_until([&] { return playback->controller().position() == 60000ms; }))
      << "the stored position wins over the position at the switch";

  // The same label again changes nothing; an unknown one means the original.
  QCoro::waitFor(playback->switchStreamQuality(label));
  EXPECT_EQ(client->streamRequests.size(), 2u);
  QCoro::waitFor(playback->switchStreamQuality("no such quality"));
  EXPECT_EQ(playback->streamQuality(), remote::StreamQuality::original);
  EXPECT_EQ(client->streamRequests.size(), 3u);
}

TEST_F(LobbyPlayback, entry_points_take_their_format_title_and_saving) {
  playback->playPickedFile("/films/Canyon 3D 180.mkv");
  EXPECT_EQ(playback->currentTitle(), "Canyon 3D 180");
  EXPECT_EQ(playback->controller().stereoLayout(), StereoLayout::leftRight);
  EXPECT_EQ(playback->controller().coverage(), SphereCoverage::half);
  playback->playPickedFile("");
  EXPECT_EQ(playback->currentSource(), "/films/Canyon 3D 180.mkv");

  playback->playOpenUrlResult({.url = "https://cdn.example/live/show.m3u8",
                               .title = std::nullopt,
                               .stereo = StereoLayout::leftRight,
                               .coverage = SphereCoverage::flat,
                               .save = true});
  EXPECT_EQ(playback->currentTitle(), "show");
  ASSERT_EQ(state->savedUrls().size(), 1u);
  EXPECT_EQ(state->savedUrls()[0]["url"], "https://cdn.example/live/show.m3u8");
  playback->playOpenUrlResult({.url = "https://cdn.example/other.mp4", .save = false});
  EXPECT_EQ(state->savedUrls().size(), 1u);

  // A card plays in its stored format without becoming the selection.
  storage.saveVrVideoState("/lib/beach.mp4", 2, std::nullopt, 1);
  VrLobbyEntry card;
  card.id = card.source = "/lib/beach.mp4";
  card.title = "Beach";
  card.thumbnailUrl = "http://thumbs/beach.jpg";
  playback->playEntry(card);
  EXPECT_EQ(playback->controller().stereoLayout(), StereoLayout::leftRight) << "top-bottom";
  EXPECT_EQ(playback->controller().coverage(), SphereCoverage::flat);
  EXPECT_EQ(playback->currentTitle(), "Beach");
  EXPECT_FALSE(state->selectedEntry());
  EXPECT_EQ((*storage.getVrVideoState("/lib/beach.mp4"))["thumbnailUrl"],
            "http://thumbs/beach.jpg");

  // The detail wing plays the selection in the chosen format; with none it does nothing.
  playback->exitInlinePlayer();
  playback->playSelected();
  EXPECT_FALSE(playback->playing());
  state->select(card);
  state->setSelectedCoverage(SphereCoverage::full);
  state->setSelectedStereo(StereoLayout::mono);
  playback->playSelected();
  EXPECT_EQ(playback->controller().coverage(), SphereCoverage::full);
  EXPECT_EQ(playback->controller().stereoLayout(), StereoLayout::mono);
}

TEST_F(LobbyPlayback, keys_act_by_what_is_shown_and_not_while_typing) {
  int recenters = 0;
  QObject::connect(playback.get(), &VrVideoLobbyPlayback::recenterRequested, [&] { ++recenters; });
  const auto press = [&](int key, bool typing = false, bool spatial = false) {
    return playback->handleKey(key, false, typing, spatial);
  };
  EXPECT_FALSE(press(Qt::Key_R));
  EXPECT_TRUE(press(Qt::Key_R, false, true));
  EXPECT_EQ(recenters, 1);
  EXPECT_FALSE(press(Qt::Key_F, true)) << "typing an F in the search box";
  EXPECT_FALSE(playback->fullScreen());
  EXPECT_TRUE(press(Qt::Key_F));
  EXPECT_TRUE(playback->fullScreen());
  EXPECT_TRUE(press(Qt::Key_Escape, true)) << "Escape still leaves full screen";
  EXPECT_FALSE(playback->fullScreen());
  EXPECT_FALSE(press(Qt::Key_Space));

  playback->launchVideo({.source = "/v/k.mp4"});
  engine_at(4000, 60000);
  EXPECT_TRUE(press(Qt::Key_Left));
  EXPECT_EQ(playback->controller().position(), Duration{0});
  engine_at(55000, 60000);
  EXPECT_TRUE(press(Qt::Key_Right));
  EXPECT_EQ(playback->controller().position(), 60000ms);
  EXPECT_FALSE(playback->handleKey(Qt::Key_Right, true, false, false)) << "a repeat";
  EXPECT_TRUE(press(Qt::Key_Space));
  EXPECT_FALSE(playback->controller().isPlaying());

  ASSERT_TRUE(playback->controller().setVolume(0.03));
  press(Qt::Key_M);
  EXPECT_DOUBLE_EQ(playback->controller().volume(), 0.0);
  press(Qt::Key_M);
  EXPECT_DOUBLE_EQ(playback->controller().volume(), 1.0) << "0.03 is too quiet to return to";
  press(Qt::Key_Down);
  press(Qt::Key_Down);
  press(Qt::Key_M);
  press(Qt::Key_M);
  EXPECT_NEAR(playback->controller().volume(), 0.8, 1e-9);

  EXPECT_TRUE(press(Qt::Key_R));
  EXPECT_EQ(recenters, 2);
  EXPECT_TRUE(press(Qt::Key_Escape));
  EXPECT_FALSE(playback->playing());
}

}  // namespace
}  // namespace app::features::vr_video::lobby
