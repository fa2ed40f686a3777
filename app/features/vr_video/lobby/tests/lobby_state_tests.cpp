#include <gtest/gtest.h>

#include <QCoreApplication>

#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>

#include "app/features/vr_video/lobby/lobby_state.h"
#include "app/features/vr_video/remote/tests/remote_test_server.h"
#include "app/services/data_protection.h"
#include "app/services/native/testing/fake_native_core_api.h"
#include "app/services/storage_service.h"
#include "shared/test_support/eventually.h"
#include "shared/test_support/temp_folder.h"

namespace app::features::vr_video::lobby {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

QString q(const fs::path& path) { return QString::fromStdString(path.string()); }

// The real walk, or an error instead of it while `fail` is set.
class FailingLibrary : public VrVideoLibraryService {
 public:
  using VrVideoLibraryService::VrVideoLibraryService;
  bool fail = false;
  QCoro::Task<std::vector<VrVideoItem>> scanFolders(QStringList folders) override {
    if (fail) throw std::runtime_error("the disk went away");
    co_return co_await VrVideoLibraryService::scanFolders(std::move(folders));
  }
};

bool events_until(const std::function<bool()>& condition) {
  return test_support::eventually([&] {
    QCoreApplication::processEvents();
    return condition();
  });
}

VrVideoItem item(QString path, QString folder, QString title) {
  VrVideoItem i;
  i.path = std::move(path);
  i.folder = std::move(folder);
  i.title = std::move(title);
  return i;
}

TEST(LobbyEntryTexts, sizes_durations_and_progress_read_as_shown) {
  const std::vector<std::pair<std::optional<std::int64_t>, QString>> sizes{
      {std::nullopt, ""}, {0, ""}, {1536, "2 KB"}, {1572864, "1.5 MB"}, {3221225472, "3.00 GB"}};
  for (const auto& [bytes, text] : sizes) {
    VrLobbyEntry e;
    e.sizeBytes = bytes;
    EXPECT_EQ(e.formattedSize(), text);
  }
  const std::vector<std::pair<std::optional<std::int64_t>, QString>> durations{
      {std::nullopt, ""}, {0, ""}, {307000, "05:07"}, {3723000, "1:02:03"}, {3599999, "59:59"}};
  for (const auto& [ms, text] : durations) EXPECT_EQ(format_duration(ms), text);
  VrLobbyEntry e;
  e.durationMs = 1000;
  e.positionMs = 250;
  EXPECT_DOUBLE_EQ(e.watchProgress(), 0.25);
  e.positionMs = 5000;
  EXPECT_DOUBLE_EQ(e.watchProgress(), 1.0);
  e.durationMs.reset();
  EXPECT_DOUBLE_EQ(e.watchProgress(), 0.0);
}

TEST(LobbyEntries, each_filter_builds_its_rows_and_the_search_keeps_matches) {
  const std::vector<VrVideoItem> library{item("/v/a/my trip.mp4", "/v/a", "my trip"),
                                         item("/v/b/beach.mp4", "/v/b", "beach")};
  const QStringList recent{"/v/b/beach.mp4", "/gone/old_sbs.mkv", "jellyfin://s/1"};
  const std::vector<Json> saved{{{"url", "http://x/s.m3u8"}, {"title", "   "}, {"stereo", 7}},
                                {{"url", ""}},
                                {{"title", "no url"}}};
  const std::map<QString, Json> states{
      {"/v/a/my trip.mp4", {{"positionMs", 40}}},
      {"jellyfin://s/1",
       {{"title", "Remote"}, {"streamUrl", "http://jf/v?api_key=k"}, {"stereo", 1}}}};
  const LobbySources sources{library, recent, saved, [&](const QString& key) {
                               const auto it = states.find(key);
                               return it == states.end() ? std::nullopt
                                                         : std::optional<Json>(it->second);
                             }};

  auto all = buildEntries(sources, {});
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].subtitle, "a");
  EXPECT_EQ(all[0].positionMs, 40);
  EXPECT_EQ(buildEntries(sources, {VrLobbyFilter::folder, QString("/v/b"), ""}).size(), 1u);
  EXPECT_EQ(buildEntries(sources, {VrLobbyFilter::all, {}, "  TRIP "}).size(), 1u);

  auto urls = buildEntries(sources, {VrLobbyFilter::savedUrls, {}, ""});
  ASSERT_EQ(urls.size(), 1u);
  EXPECT_EQ(urls[0].title, "http://x/s.m3u8");
  EXPECT_EQ(urls[0].id, "url:http://x/s.m3u8");
  EXPECT_EQ(urls[0].stereo, StereoLayout::leftRight);

  auto rows = buildEntries(sources, {VrLobbyFilter::recent, {}, ""});
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].subtitle, "b");
  EXPECT_EQ(rows[1].title, "old_sbs");
  EXPECT_EQ(rows[1].subtitle, "Recent");
  EXPECT_EQ(rows[1].stereo, StereoLayout::leftRight);
  EXPECT_EQ(rows[1].positionMs, std::nullopt);
  EXPECT_EQ(rows[2].title, "Remote");
  EXPECT_EQ(rows[2].source, "http://jf/v?api_key=k");
  EXPECT_EQ(rows[2].id, "recent:jellyfin://s/1");

  // A stored top-bottom choice selects side-by-side; an out-of-range index clamps.
  EXPECT_EQ(syncSelectionFormat(rows[2], sources.state).stereo, StereoLayout::leftRight);
  VrLobbyEntry plain;
  plain.source = "nothing stored";
  plain.coverage = SphereCoverage::half;
  EXPECT_EQ(syncSelectionFormat(plain, sources.state).coverage, SphereCoverage::half);
  EXPECT_EQ(filterTitle(VrLobbyFilter::folder, QString("/v/a")), "a");
  EXPECT_EQ(filterTitle(VrLobbyFilter::folder, std::nullopt), "Folder");
  EXPECT_EQ(filterTitle(VrLobbyFilter::recent, std::nullopt), "Recently Watched");
}

class LobbyStateTest : public ::testing::Test {
 protected:
  LobbyStateTest() {
    services::set_data_protection(services::make_fake_protection());
    storage.init(std::make_shared<core::Preferences>(folder / "prefs.json"));
  }
  ~LobbyStateTest() override { services::set_data_protection(nullptr); }

  std::unique_ptr<VrVideoLobbyState> make(std::unique_ptr<VrVideoLibraryService> library = {}) {
    if (!library) library = std::make_unique<VrVideoLibraryService>(q(folder / "support"));
    return std::make_unique<VrVideoLobbyState>(storage, std::move(library));
  }

  test_support::TempFolder folder;
  services::native::testing::FakeNativeCoreApi api;
  services::StorageService storage{api};
};

TEST_F(LobbyStateTest, loads_servers_scans_and_selects_the_first_entry_once) {
  fs::create_directories(folder / "videos");
  std::ofstream(folder / "videos" / "one_180.mp4") << "x";
  storage.addVrVideoFolder(q(folder / "videos"));
  remote::RemoteServerConfig server;
  server.id = "srv1";
  server.baseUrl = "http://jf.lan";
  storage.saveVrVideoRemoteServer(server.toJson());
  storage.saveVrVideoRemoteServer(Json{{"id", "no-url"}});
  storage.setVrVideoLobbyFov(90);

  auto state = make();
  state->loadInitialState();
  EXPECT_DOUBLE_EQ(state->lobbyFov(), 90);
  ASSERT_EQ(state->remoteServers().size(), 1u);
  EXPECT_EQ(state->selectedServerId(), "srv1");
  EXPECT_NE(state->client("srv1"), nullptr);
  ASSERT_TRUE(test_support::eventually([&] {
    QCoreApplication::processEvents();
    return !state->scanning();
  }));
  ASSERT_TRUE(state->selectedEntry());
  EXPECT_EQ(state->selectedEntry()->title, "one_180");
  EXPECT_EQ(state->selectedCoverage(), SphereCoverage::half);

  // Later scans keep the selection even when its file is gone.
  fs::remove(folder / "videos" / "one_180.mp4");
  QCoro::waitFor(state->refreshLibrary());
  EXPECT_TRUE(state->libraryItems().empty());
  EXPECT_EQ(state->selectedEntry()->title, "one_180");
}

TEST_F(LobbyStateTest, adding_and_removing_servers_and_folders_updates_the_view) {
  auto state = make();
  state->loadInitialState();
  remote::RemoteServerConfig a;
  a.id = "a";
  a.baseUrl = "http://a";
  a.accessToken = "tok";
  remote::RemoteServerConfig b = a;
  b.id = "b";
  state->addRemoteServer(a);
  state->addRemoteServer(b);
  EXPECT_EQ(state->filter(), VrLobbyFilter::remoteServer);
  EXPECT_EQ(state->selectedServerId(), "b");
  EXPECT_EQ(state->client("b")->config().accessToken, "tok");
  state->removeRemoteServer("b");
  EXPECT_EQ(state->selectedServerId(), "a");
  EXPECT_EQ(state->client("b"), nullptr);
  state->removeRemoteServer("a");
  EXPECT_EQ(state->selectedServerId(), std::nullopt);

  fs::create_directories(folder / "f");
  QCoro::waitFor(state->addFolder(q(folder / "f")));
  QCoro::waitFor(state->addFolder(q(folder / "f")));
  EXPECT_EQ(state->folders(), QStringList{q(folder / "f")});
  EXPECT_EQ(state->filter(), VrLobbyFilter::folder);
  EXPECT_EQ(state->currentFilterTitle(), "f");
  state->chooseFilter(VrLobbyFilter::recent);
  EXPECT_EQ(state->selectedFolder(), std::nullopt);
}

TEST_F(LobbyStateTest, settings_are_stored_at_once_and_read_by_the_next_visit) {
  {
    auto state = make();
    state->loadInitialState();
    state->setLobbyFov(70);
    state->setLobbyDistance(1.6);
    state->setSwapAxes(true);
    state->setInvertPitch(true);
    state->setInvertYaw(true);
    QCoro::waitFor(state->refreshLibrary());
  }
  auto next = make();
  next->loadInitialState();
  EXPECT_DOUBLE_EQ(next->lobbyFov(), 70);
  EXPECT_DOUBLE_EQ(next->lobbyDistance(), 1.6);
  EXPECT_TRUE(next->swapAxes() && next->invertPitch() && next->invertYaw());
  QCoro::waitFor(next->refreshLibrary());
}

TEST_F(LobbyStateTest, a_scan_that_ends_after_the_screen_went_changes_nothing) {
  auto state = make();
  state->loadInitialState();
  EXPECT_TRUE(state->scanning());
  state.reset();
  // The scan's continuation runs with the state and its library gone.
  EXPECT_FALSE(test_support::eventually(
      [] {
        QCoreApplication::processEvents();
        return false;
      },
      std::chrono::milliseconds(300)));
}

TEST_F(LobbyStateTest, a_failed_scan_keeps_the_last_items_and_ends_the_scanning_state) {
  fs::create_directories(folder / "videos");
  std::ofstream(folder / "videos" / "kept.mp4") << "x";
  storage.addVrVideoFolder(q(folder / "videos"));
  auto owned = std::make_unique<FailingLibrary>(q(folder / "support"));
  FailingLibrary& library = *owned;
  auto state = make(std::move(owned));
  state->loadInitialState();
  ASSERT_TRUE(events_until([&] { return !state->scanning(); }));
  ASSERT_EQ(state->libraryItems().size(), 1u);

  library.fail = true;
  QCoro::waitFor(state->refreshLibrary());
  EXPECT_FALSE(state->scanning()) << "a stuck scan would block every later refresh";
  ASSERT_EQ(state->libraryItems().size(), 1u);
  EXPECT_EQ(state->libraryItems()[0].title, "kept");

  library.fail = false;
  std::ofstream(folder / "videos" / "later.mp4") << "x";
  QCoro::waitFor(state->refreshLibrary());
  EXPECT_EQ(state->libraryItems().size(), 2u);
}

TEST_F(LobbyStateTest, a_folder_added_while_a_scan_runs_is_scanned_when_it_ends) {
  fs::create_directories(folder / "first");
  std::ofstream(folder / "first" / "one.mp4") << "x";
  fs::create_directories(folder / "added");
  std::ofstream(folder / "added" / "two.mp4") << "x";
  storage.addVrVideoFolder(q(folder / "first"));
  auto state = make();
  state->loadInitialState();
  ASSERT_TRUE(state->scanning());
  QCoro::waitFor(state->addFolder(q(folder / "added")));
  EXPECT_EQ(state->filter(), VrLobbyFilter::folder);
  ASSERT_TRUE(events_until([&] {
    return !state->scanning() && state->libraryItems().size() == 2u;
  })) << "the scan that was running did not know the new folder";
  EXPECT_EQ(state->buildEntries().size(), 1u);
  EXPECT_EQ(state->buildEntries()[0].title, "two");
}

}  // namespace
}  // namespace app::features::vr_video::lobby
