#include "app/features/vr_video/lobby/lobby_screen.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QUdpSocket>

#include <sys/socket.h>

#include <filesystem>
#include <fstream>

#include "app/core/locator.h"
#include "app/features/vr_video/remote/tests/remote_test_server.h"
#include "app/services/data_protection.h"
#include "app/services/hotkey_service.h"
#include "app/services/native/testing/fake_native_core_api.h"
#include "app/services/storage_service.h"
#include "app/testing/fake_glasses_renderer.h"
#include "app/testing/opentrack_datagram.h"
#include "shared/test_support/eventually.h"
#include "shared/test_support/loopback_ports.h"
#include "shared/test_support/scoped_env.h"
#include "shared/test_support/temp_folder.h"

namespace app::features::vr_video::lobby {
namespace {

namespace fs = std::filesystem;
using testing::ListingClient;

bool events_until(const std::function<bool()>& condition) {
  return test_support::eventually([&] {
    QCoreApplication::processEvents();
    return condition();
  });
}

QString q(const fs::path& path) { return QString::fromStdString(path.string()); }

services::native::ArDevice glasses() {
  services::native::ArDevice device;
  device.device_type = ar_driver_utils::ArDeviceType(ar_driver_utils::ar_device::Xreal{});
  return device;
}

class LobbyScreen : public ::testing::Test {
 protected:
  LobbyScreen() {
    services::set_data_protection(services::make_fake_protection());
    storage.init(std::make_shared<core::Preferences>(folder / "prefs.json"));
    fs::create_directories(folder / "videos");
    std::ofstream(folder / "videos" / "alps_180.mp4") << "x";
    std::ofstream(folder / "videos" / "notes.txt") << "x";
    storage.addVrVideoFolder(q(folder / "videos"));
  }
  ~LobbyScreen() override {
    screen.reset();
    services::set_data_protection(nullptr);
  }

  VrVideoLobbyScreen& open(bool spatial, services::native::ArDevice device = glasses()) {
    LobbyScreenLinks links;
    links.storage = &storage;
    links.renderer = renderer;
    links.playback.setFullScreen = [this](bool on) { windowSwitches.push_back(on); };
    links.playback.presentError = [](const QString&) {};
    links.makeClient = [this](const remote::RemoteServerConfig& config) {
      auto made = std::make_unique<ListingClient>(config.id);
      made->config_ = config;
      clients.push_back(made.get());
      return made;
    };
    links.authenticate =
        [](remote::RemoteSourceType type, QString url, QString user, QString,
           QString) -> QCoro::Task<remote::RemoteResult<remote::RemoteServerConfig>> {
      remote::RemoteServerConfig config;
      config.id = "signed-in";
      config.name = "Den";
      config.type = type;
      config.baseUrl = url;
      config.username = user;
      co_return config;
    };
    links.supportFolder = q(folder / "support");
    links.posePort = port;
    screen = std::make_unique<VrVideoLobbyScreen>(links, std::move(device), spatial, false);
    EXPECT_TRUE(events_until([&] { return !screen->scanning(); }));
    return *screen;
  }
  void add_server(const QString& id, const QString& name) {
    remote::RemoteServerConfig server;
    server.id = id;
    server.name = name;
    server.baseUrl = "http://" + id + ".lan";
    storage.saveVrVideoRemoteServer(server.toJson());
  }

  test_support::TempFolder folder;
  services::native::testing::FakeNativeCoreApi api;
  services::StorageService storage{api};
  std::shared_ptr<app::testing::FakeGlassesRenderer> renderer =
      std::make_shared<app::testing::FakeGlassesRenderer>();
  quint16 port = test_support::free_loopback_port(SOCK_DGRAM);
  std::vector<ListingClient*> clients;
  std::vector<bool> windowSwitches;
  std::unique_ptr<VrVideoLobbyScreen> screen;
};

TEST_F(LobbyScreen, entries_reach_qml_as_maps_and_come_back_to_select_and_play) {
  auto& s = open(false);
  const QVariantList rows = s.entries();
  ASSERT_EQ(rows.size(), 1) << "only video files are listed";
  const QVariantMap row = rows[0].toMap();
  EXPECT_EQ(row["title"].toString(), "alps_180");
  EXPECT_EQ(row["subtitle"].toString(), "videos");
  EXPECT_EQ(row["coverage"].toInt(), 1);
  EXPECT_EQ(row["stereo"].toInt(), 0);
  for (const char* key : {"id", "thumbnailPath", "thumbnailUrl", "formattedDuration",
                          "formattedSize", "watchProgress"}) {
    EXPECT_TRUE(row.contains(key)) << key;
  }
  EXPECT_EQ(s.selectedId(), row["id"].toString()) << "the first scan selects the first row";
  EXPECT_EQ(s.heading(), "All VR Videos");

  s.chooseFilter("recent");
  EXPECT_EQ(s.filter(), "recent");
  EXPECT_TRUE(s.entries().isEmpty());
  s.chooseFilter("nonsense");
  EXPECT_EQ(s.filter(), "recent");

  s.chooseFilter("all");
  s.entries();
  s.playEntry(row);
  EXPECT_TRUE(s.playing());
  EXPECT_EQ(s.playerTitle(), "alps_180");
  EXPECT_TRUE(s.entries().isEmpty()) << "no rows while the player is shown";
  s.exitPlayer();
  EXPECT_EQ(s.entries().size(), 1) << "the rows come back with the lobby";
  s.chooseFilter("recent");
  EXPECT_EQ(s.entries().size(), 1);
}

TEST_F(LobbyScreen, settings_replace_the_grid_until_a_filter_is_chosen) {
  auto& s = open(false);
  s.openSettings();
  EXPECT_TRUE(s.settingsOpen());
  EXPECT_EQ(s.heading(), "Settings");
  EXPECT_EQ(s.headerSubtitle(), "IMU calibration & head tracking axes");
  s.setSpatialMode(true);
  EXPECT_EQ(s.headerSubtitle(), "IMU calibration, 3D scene field of view & panel distance");
  s.setFov(95);
  s.setInvertYaw(true);
  EXPECT_DOUBLE_EQ(storage.vrVideoLobbyFov(), 95);
  EXPECT_TRUE(storage.vrVideoInvertYaw());
  EXPECT_TRUE(s.link()->tracking().invertYaw) << "the next pose uses the new axes";
  s.chooseFolder(q(folder / "videos"));
  EXPECT_FALSE(s.settingsOpen());
  EXPECT_EQ(s.heading(), "videos");
  EXPECT_EQ(s.headerSubtitle(), "");
}

TEST_F(LobbyScreen, the_remote_panel_browses_the_selected_server_or_shows_the_notice) {
  {
    auto& s = open(false);
    s.chooseFilter("remoteServer");
    EXPECT_FALSE(s.remoteBrowserShown());
    EXPECT_TRUE(s.servers().isEmpty());
    // The library's videos are no servers' videos.
    EXPECT_EQ(s.headerSubtitle(), "0 servers");
  }
  screen.reset();
  add_server("one", "Living room");
  add_server("two", "Office");
  auto& s = open(false);
  ASSERT_EQ(s.servers().size(), 2);
  EXPECT_EQ(s.servers()[1].toMap()["name"].toString(), "Office");
  EXPECT_EQ(s.selectedServerId(), "one");
  s.chooseFilter("remoteServer");
  EXPECT_TRUE(s.remoteBrowserShown());
  EXPECT_EQ(s.headerSubtitle(), "2 servers");
  EXPECT_EQ(s.browser()->serverName(), "Living room");
  s.selectServer("two");
  EXPECT_EQ(s.browser()->serverName(), "Office");
  s.selectServer("gone");
  EXPECT_EQ(s.selectedServerId(), "two");
}

TEST_F(LobbyScreen, a_video_tapped_in_the_browser_plays_at_the_quality_chosen_there) {
  add_server("one", "Living room");
  auto& s = open(false);
  ASSERT_EQ(clients.size(), 1u);
  auto video = testing::node("clip", "Dive_180", false);
  video.serverId = "one";
  clients[0]->libraries = {video};
  s.chooseFilter("remoteServer");
  ASSERT_TRUE(events_until([&] { return !s.browser()->loading(); }));
  s.browser()->chooseQuality(remote::caps(remote::StreamQuality::p480).label);
  EXPECT_EQ(s.playback()->streamQuality(), remote::StreamQuality::p480);
  EXPECT_FALSE(s.remotePlaying());
  s.browser()->openCard(0);
  ASSERT_TRUE(events_until([&] { return s.playing(); }));
  EXPECT_TRUE(s.remotePlaying()) << "the player offers its quality menu";
  EXPECT_EQ(s.qualityLabel(), remote::caps(remote::StreamQuality::p480).label);
  ASSERT_EQ(clients[0]->streamRequests.size(), 1u);
  EXPECT_EQ(clients[0]->streamRequests[0].second, remote::StreamQuality::p480);
  EXPECT_EQ(s.playerTitle(), "Dive_180");
}

TEST_F(LobbyScreen, the_dialogs_results_are_saved_and_played_or_shown) {
  auto& s = open(false);
  s.showOpenUrlDialog();
  ASSERT_NE(s.openUrlDialog(), nullptr);
  s.openUrlDialog()->editUrl("  HTTPS://cdn.example/tour.mp4 ");
  s.openUrlDialog()->submit();
  EXPECT_EQ(s.openUrlDialog(), nullptr);
  ASSERT_TRUE(s.playing());
  EXPECT_EQ(s.playerTitle(), "tour");
  ASSERT_EQ(storage.vrVideoSavedUrls().size(), 1u);
  s.exitPlayer();

  // Deleting a saved address in the dialog deletes it from storage and from the lobby's list.
  s.showOpenUrlDialog();
  s.openUrlDialog()->removeSaved(0);
  EXPECT_TRUE(storage.vrVideoSavedUrls().empty());
  EXPECT_TRUE(s.state()->savedUrls().empty());
  s.closeOpenUrlDialog();
  EXPECT_EQ(s.openUrlDialog(), nullptr);
  EXPECT_FALSE(s.playing()) << "a dismissed dialog plays nothing";

  s.showServerDialog();
  ASSERT_NE(s.serverDialog(), nullptr);
  s.serverDialog()->serverUrl = "http://den.lan:8096";
  s.serverDialog()->username = "ann";
  s.serverDialog()->password = "pw";
  s.serverDialog()->submit();
  ASSERT_TRUE(events_until([&] { return s.serverDialog() == nullptr; }));
  EXPECT_EQ(s.filter(), "remoteServer");
  EXPECT_EQ(s.selectedServerId(), "signed-in");
  EXPECT_TRUE(s.remoteBrowserShown());
  EXPECT_EQ(storage.vrVideoRemoteServers().size(), 1u);
}

TEST_F(LobbyScreen, a_remote_video_shows_the_local_progress_before_the_servers) {
  auto& s = open(false);
  auto video = testing::node("v", "Clip", false);
  video.serverId = "srv";
  struct Case {
    std::optional<std::int64_t> savedPosition, savedDuration, serverPosition, serverDuration;
    double expected;
  };
  const std::vector<Case> cases{
      {40000, 100000, 70000, 100000, 0.4}, {{}, {}, 25000, 100000, 0.25},
      {40000, {}, {}, 80000, 0.5},         {{}, {}, 5000, 0, 0.0},
      {{}, {}, 500000, 100000, 1.0},
  };
  int n = 0;
  for (const auto& c : cases) {
    video.id = QString("v%1").arg(n++);
    if (c.savedPosition) {
      storage.saveVrVideoState(video.storageKey(), 0, c.savedDuration, 0, c.savedPosition);
    }
    video.viewOffsetMs = c.serverPosition;
    video.durationMs = c.serverDuration;
    EXPECT_DOUBLE_EQ(s.progressFor(video), c.expected) << video.id.toStdString();
  }
}

TEST_F(LobbyScreen, poses_and_drags_move_the_head_pose_only_in_the_spatial_lobby) {
  QUdpSocket sender;
  const auto send_yaw = [&](double yaw) {
    sender.writeDatagram(app::testing::opentrack_datagram({0, 0, 0, yaw, 0, 0}),
                         QHostAddress::LocalHost, port);
  };
  auto& s = open(true);
  ASSERT_TRUE(events_until([&] { return s.link()->listener().listening(); }));
  send_yaw(20);
  ASSERT_TRUE(events_until([&] { return s.headPose()->yaw() != 0; }));
  EXPECT_NEAR(s.headPose()->yaw(), 20, 1e-6);
  EXPECT_EQ(s.statusText(), "Glasses Tracking");

  s.playFile(QUrl::fromLocalFile(q(folder / "videos" / "alps_180.mp4")));
  ASSERT_TRUE(s.playing());
  send_yaw(50);
  ASSERT_TRUE(events_until([&] { return std::abs(s.link()->tracking().glassesYaw()) > 40; }));
  EXPECT_NEAR(s.headPose()->yaw(), 20, 1e-6) << "the player turns, the lobby does not";
  s.drag(100, 0);
  EXPECT_NEAR(s.headPose()->yaw(), 20, 1e-6);

  s.exitPlayer();
  s.recenter();
  EXPECT_NEAR(s.headPose()->yaw(), 0, 1e-6);
  s.drag(100, 0);
  EXPECT_NEAR(s.headPose()->yaw(), 22, 1e-6);
  s.setSpatialMode(false);
  s.drag(100, 0);
  EXPECT_NEAR(s.headPose()->yaw(), 22, 1e-6);
}

// The virtual device has no IMU and gives no pose: the lobby shows it connected and calibrated,
// offers no calibration and starts no pose server that would only end at once.
TEST_F(LobbyScreen, the_virtual_device_is_connected_and_calibrated_and_starts_no_pose_server) {
  services::native::ArDevice device;
  device.device_type = ar_driver_utils::ArDeviceType(ar_driver_utils::ar_device::Virtual{});
  auto& s = open(false, device);
  ASSERT_TRUE(events_until([&] { return s.link()->listener().listening(); }));
  EXPECT_TRUE(s.glassesConnected());
  EXPECT_TRUE(s.calibrated());
  EXPECT_FALSE(s.hasImu());
  EXPECT_TRUE(renderer->starts.empty());
  EXPECT_EQ(s.statusText(), "Mouse / Keyboard");

  screen.reset();
  auto& glasses = open(false);
  ASSERT_TRUE(events_until([&] { return renderer->starts.size() == 1; }));
  EXPECT_FALSE(glasses.glassesConnected()) << "no renderer has connected yet";
  EXPECT_FALSE(glasses.calibrated());
  EXPECT_TRUE(glasses.hasImu());
}

TEST_F(LobbyScreen, leaving_saves_the_progress_leaves_full_screen_and_stops_the_renderer) {
  auto& s = open(false);
  ASSERT_TRUE(events_until([&] { return renderer->starts.size() == 1; }));
  s.entries();
  s.playSelected();
  ASSERT_TRUE(s.playing());
  s.controller()->updatePlaybackState(
      {.position = std::chrono::milliseconds(9000), .duration = std::chrono::milliseconds(60000)});
  s.toggleFullScreen();
  const QString key = q(folder / "videos" / "alps_180.mp4");
  screen.reset();
  EXPECT_EQ(integer_of(storage.getVrVideoState(key), "positionMs"), 9000);
  EXPECT_EQ(windowSwitches, (std::vector<bool>{true, false}));
  EXPECT_EQ(renderer->stops, 1);
}

// As QML makes it: everything taken from the service registry.
TEST(LobbyScreenFromQml, one_recentre_hot_key_recentres_once) {
  services::set_data_protection(services::make_fake_protection());
  test_support::TempFolder folder;
  test_support::ScopedEnv data{"XDG_DATA_HOME", (folder / "data").string()};
  services::native::testing::FakeNativeCoreApi api;
  auto& locator = core::Locator::instance();
  locator.clear();
  auto& storage = locator.add(std::make_unique<services::StorageService>(api), "StorageService");
  storage.init(std::make_shared<core::Preferences>(folder / "prefs.json"));
  auto& hotkeys = locator.add(
      std::make_unique<services::HotkeyService>(services::HotkeyServiceLinks{}), "HotkeyService");
  {
    VrVideoLobbyScreen screen;
    screen.componentComplete();
    ASSERT_TRUE(screen.ready());
    int recentred = 0;
    QObject::connect(screen.link(), &LobbyGlassesLink::headPoseChanged, [&] { ++recentred; });
    Q_EMIT hotkeys.hotKeyActionFired(common_kox::data::HotKeyAction::Recenter);
    EXPECT_EQ(recentred, 1);
    events_until([&] { return !screen.scanning(); });
  }
  locator.clear();
  services::set_data_protection(nullptr);
}

}  // namespace
}  // namespace app::features::vr_video::lobby
