#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCoro/QCoroTimer>

#include <chrono>
#include <map>

#include "app/features/vr_video/remote/remote_browser_model.h"
#include "app/features/vr_video/remote/remote_server_dialog_state.h"
#include "app/features/vr_video/remote/tests/remote_test_server.h"
#include "shared/test_support/eventually.h"

namespace app::features::vr_video::remote {
namespace {

using namespace std::chrono_literals;
using testing::ListingClient;

using testing::node;

bool settle(RemoteBrowserModel& model) {
  return test_support::eventually([&] {
    QCoreApplication::processEvents();
    return !model.loading();
  });
}

QStringList titles(const std::vector<RemoteMediaNode>& nodes) {
  QStringList out;
  for (const auto& n : nodes) out << n.title;
  return out;
}

TEST(RemoteBrowser, walks_into_folders_and_back_along_the_trail) {
  ListingClient server("s1");
  server.libraries = {node("L1", "Movies"), node("L2", "Series")};
  server.children["L1"] = {node("F1", "Trips"), node("V1", "Clip", false)};
  server.children["F1"] = {};
  RemoteBrowserModel model;
  model.setClient(&server);
  ASSERT_TRUE(settle(model));
  EXPECT_EQ(titles(model.visibleNodes()), (QStringList{"Movies", "Series"}));

  model.setSearchQuery(" MOV ");
  EXPECT_EQ(titles(model.visibleNodes()), QStringList{"Movies"});
  EXPECT_EQ(server.calls.size(), 1) << "filtering libraries makes no request";

  model.openFolder(server.libraries[0]);
  ASSERT_TRUE(settle(model));
  EXPECT_EQ(server.calls.back(), "L1| MOV ");
  EXPECT_EQ(titles(model.visibleNodes()), (QStringList{"Trips", "Clip"}));
  model.setSearchQuery("clip");
  ASSERT_TRUE(settle(model));
  EXPECT_EQ(server.calls.back(), "L1|clip");

  model.openFolder(model.nodes()[0]);
  ASSERT_TRUE(settle(model));
  EXPECT_EQ(model.panelText(), "No videos in this folder");
  const auto before = server.calls.size();
  model.navigateToBreadcrumb(1);  // the current level
  EXPECT_EQ(server.calls.size(), before);
  model.navigateToBreadcrumb(-1);
  ASSERT_TRUE(settle(model));
  EXPECT_TRUE(model.path().empty());
  EXPECT_EQ(server.calls.back(), "libraries");
}

TEST(RemoteBrowser, only_the_newest_load_applies_and_another_server_clears_the_trail) {
  ListingClient server("s1");
  server.libraries = {node("L1", "Movies")};
  server.children["L1"] = {node("slow", "Slow")};
  server.children["L2"] = {node("fast", "Fast")};
  server.delays["L1"] = 200ms;
  RemoteBrowserModel model;
  model.setClient(&server);
  ASSERT_TRUE(settle(model));
  model.openFolder(node("L1", "Movies"));
  model.navigateToBreadcrumb(-1);
  model.openFolder(node("L2", "Other"));
  ASSERT_TRUE(settle(model));
  EXPECT_EQ(titles(model.nodes()), QStringList{"Fast"});
  test_support::eventually(
      [] {
        QCoreApplication::processEvents();
        return false;
      },
      300ms);
  EXPECT_EQ(titles(model.nodes()), QStringList{"Fast"}) << "the slow answer came too late";

  ListingClient other("s2");
  other.libraries = {node("L2", "Elsewhere")};
  model.setClient(&other);
  ASSERT_TRUE(settle(model));
  EXPECT_TRUE(model.path().empty());
  EXPECT_EQ(titles(model.nodes()), QStringList{"Elsewhere"});
}

TEST(RemoteBrowser, a_failed_load_shows_its_message_and_retry_loads_again) {
  ListingClient server("s1");
  server.fail = true;
  RemoteBrowserModel model;
  model.setClient(&server);
  ASSERT_TRUE(settle(model));
  EXPECT_EQ(model.panelText(), "Network error: down");
  EXPECT_TRUE(model.failed());
  server.fail = false;
  model.loadCurrentLevel();
  EXPECT_FALSE(model.failed());
  ASSERT_TRUE(settle(model));
  EXPECT_EQ(model.panelText(), "No video libraries found on this server");
  EXPECT_FALSE(model.failed());
}

TEST(RemoteBrowser, grid_columns_and_durations_follow_their_rules) {
  const std::vector<std::pair<double, int>> widths{
      {1100, 4}, {1099, 3}, {760, 3}, {459, 1}, {460, 2}};
  for (const auto& [width, columns] : widths)
    EXPECT_EQ(RemoteBrowserModel::columnsFor(width), columns);
  EXPECT_EQ(RemoteBrowserModel::formattedDuration(3599000), "59:59");
  EXPECT_EQ(RemoteBrowserModel::formattedDuration(10925000), "3:02:05");
  EXPECT_EQ(RemoteBrowserModel::formattedDuration(65000), "01:05");
  EXPECT_EQ(RemoteBrowserModel::formattedDuration(0), "");
}

TEST(RemoteBrowser, a_quality_pick_is_only_told_and_video_taps_ask_to_play) {
  ListingClient server("s1");
  server.libraries = {node("V", "Clip", false), node("F", "Folder")};
  RemoteBrowserModel model;
  std::vector<StreamQuality> chosen;
  std::vector<int> played;
  QObject::connect(&model, &RemoteBrowserModel::qualityChosen,
                   [&](StreamQuality q) { chosen.push_back(q); });
  QObject::connect(&model, &RemoteBrowserModel::playRequested, [&](int i) { played.push_back(i); });
  model.setClient(&server);
  ASSERT_TRUE(settle(model));
  model.chooseQuality("720p");
  model.chooseQuality("nonsense");
  EXPECT_EQ(chosen, std::vector<StreamQuality>{StreamQuality::p720});
  EXPECT_EQ(model.qualityLabel(), "Original");
  EXPECT_EQ(server.calls.size(), 1);
  model.openCard(0);
  EXPECT_EQ(played, std::vector<int>{0});
  EXPECT_TRUE(model.path().empty());
}

class ServerDialogTest : public ::testing::Test {
 protected:
  RemoteServerDialogState::Authenticate recorder(std::chrono::milliseconds delay = 1ms,
                                                 bool succeed = true) {
    return [this, delay, succeed](RemoteSourceType type, QString url, QString user, QString pass,
                                  QString token) -> QCoro::Task<RemoteResult<RemoteServerConfig>> {
      calls.push_back({url, user, pass, token});
      (void)type;
      co_await QCoro::sleepFor(delay);
      if (!succeed) {
        co_return tl::unexpected(RemoteMediaException{{}, "Invalid username or password", 401});
      }
      RemoteServerConfig config;
      config.id = "new";
      co_return config;
    };
  }
  std::vector<QStringList> calls;
};

TEST_F(ServerDialogTest, checks_come_before_any_sign_in_in_their_order) {
  RemoteServerDialogState dialog({}, {}, recorder());
  struct Case {
    RemoteSourceType type;
    QString url, user, token;
    QString error;
  };
  const std::vector<Case> cases{
      {RemoteSourceType::plex, "  ", "u", "t", "Please enter a server URL"},
      {RemoteSourceType::jellyfin, "h", " ", "", "Please enter a username"},
      {RemoteSourceType::plex, "h", "", "   ", "Please enter your X-Plex-Token"},
  };
  for (const auto& c : cases) {
    dialog.type = c.type;
    dialog.serverUrl = c.url;
    dialog.username = c.user;
    dialog.token = c.token;
    EXPECT_EQ(QCoro::waitFor(dialog.connect()), std::nullopt);
    EXPECT_EQ(dialog.error(), c.error);
  }
  EXPECT_TRUE(calls.empty());

  dialog.type = RemoteSourceType::jellyfin;
  dialog.serverUrl = " http://jf ";
  dialog.username = " ann ";
  dialog.password = " pw ";
  auto config = QCoro::waitFor(dialog.connect());
  ASSERT_TRUE(config);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], (QStringList{"http://jf", "ann", " pw ", ""}));
  EXPECT_FALSE(dialog.error());
}

TEST_F(ServerDialogTest, a_failed_sign_in_keeps_the_dialog_and_a_closed_one_drops_the_result) {
  RemoteServerDialogState failing({}, {}, recorder(1ms, false));
  failing.serverUrl = "http://jf";
  failing.username = "ann";
  EXPECT_EQ(QCoro::waitFor(failing.connect()), std::nullopt);
  EXPECT_EQ(failing.error(), "Invalid username or password");
  EXPECT_FALSE(failing.connecting());
  EXPECT_EQ(failing.username, "ann");

  RemoteServerDialogState closing({}, {}, recorder(100ms));
  closing.serverUrl = "http://jf";
  closing.username = "ann";
  auto pending = closing.connect();
  EXPECT_TRUE(closing.connecting());
  closing.close();
  EXPECT_EQ(QCoro::waitFor(std::move(pending)), std::nullopt);
}

TEST_F(ServerDialogTest, disconnecting_removes_the_row_and_tells_the_lobby_once) {
  RemoteServerConfig a;
  a.id = "a";
  RemoteServerConfig b;
  b.id = "b";
  QStringList removed;
  RemoteServerDialogState dialog({a, b}, [&](const QString& id) { removed << id; });
  dialog.disconnectServer("a");
  EXPECT_EQ(removed, QStringList{"a"});
  ASSERT_EQ(dialog.servers().size(), 1u);
  EXPECT_EQ(dialog.servers()[0].id, "b");
  EXPECT_EQ(dialog.urlHint(), "http://192.168.1.10:8096");
  dialog.type = RemoteSourceType::plex;
  EXPECT_EQ(dialog.urlHint(), "http://192.168.1.10:32400");
}

}  // namespace
}  // namespace app::features::vr_video::remote
