#include <gtest/gtest.h>
#include <sys/socket.h>

#include <QEventLoop>
#include <QTimer>
#include <QUrlQuery>

#include <memory>

#include "app/features/vr_video/remote/plex_client.h"
#include "app/features/vr_video/remote/tests/remote_test_server.h"
#include "app/services/data_protection.h"
#include "shared/test_support/loopback_ports.h"

namespace app::features::vr_video::remote {
namespace {

using testing::HttpReply;
using testing::run;
using testing::ScriptedMediaServer;

constexpr auto kToken = "tok123";

class PlexClientTest : public ::testing::Test {
 protected:
  RemoteServerConfig config() const {
    RemoteServerConfig c;
    c.id = "plex_m1";
    c.type = RemoteSourceType::plex;
    c.name = "Home";
    c.baseUrl = server.url();
    c.userId = "plex_user";
    c.accessToken = kToken;
    return c;
  }
  PlexClient client() const {
    return PlexClient(config(), {std::chrono::milliseconds(300), std::chrono::milliseconds(300)});
  }

  ScriptedMediaServer server;
};

TEST_F(PlexClientTest, sign_in_normalises_the_url_and_reads_the_server_identity) {
  server.route("/", 200,
               R"({"MediaContainer":{"friendlyName":"  Den  ","machineIdentifier":" abc "}})");
  const QString typed = "  " + server.url().mid(7) + "/ ";
  auto config = run(PlexClient::authenticate(typed, "  " + QString(kToken) + " "));
  ASSERT_TRUE(config) << config.error().message.toStdString();
  EXPECT_EQ(server.last().target, "/");
  EXPECT_EQ(server.last().headers.value("x-plex-token"), kToken);
  EXPECT_EQ(server.last().headers.value("accept"), "application/json");
  EXPECT_FALSE(server.last().headers.contains("x-plex-device"));
  EXPECT_EQ(config->id, "plex_abc");
  EXPECT_EQ(config->name, "Den");
  EXPECT_EQ(config->baseUrl, server.url());
  EXPECT_EQ(config->userId, "plex_user");
  EXPECT_EQ(config->username, "Token Auth");
  EXPECT_EQ(config->accessToken, kToken);
}

TEST_F(PlexClientTest, sign_in_without_identity_falls_back_to_host_and_port) {
  server.route("/", 200, R"({"MediaContainer":null})");
  auto config = run(PlexClient::authenticate(server.url(), kToken));
  ASSERT_TRUE(config);
  EXPECT_EQ(config->id, "plex_" + server.url().mid(7));
  EXPECT_EQ(config->name, "127.0.0.1");
  EXPECT_EQ(fallback_identity("http://plex.lan", 32400), "plex.lan:32400");
}

TEST_F(PlexClientTest, sign_in_failures_carry_their_message_and_status) {
  struct Case {
    QString url;
    QString token;
    int status;
    QByteArray body;
    QString message;
    std::optional<int> code;
  };
  const QString ok = server.url();
  const std::vector<Case> cases{
      {"", "", 200, "{}", "Enter a valid server URL (e.g. http://192.168.1.10:32400)", {}},
      {"http:///only/a/path",
       kToken,
       200,
       "{}",
       "Enter a valid server URL (e.g. http://192.168.1.10:32400)",
       {}},
      {ok, "   ", 200, "{}", "Enter your X-Plex-Token", {}},
      {ok, kToken, 403, "{}", "Invalid X-Plex-Token", 401},
      {ok, kToken, 401, "{}", "Invalid X-Plex-Token", 401},
      {ok, kToken, 500, "{}", "Plex returned HTTP 500", 500},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message.toStdString());
    server.route("/", c.status, c.body);
    const auto before = server.requests().size();
    auto config = run(PlexClient::authenticate(c.url, c.token));
    ASSERT_FALSE(config);
    EXPECT_EQ(config.error().message, c.message);
    EXPECT_EQ(config.error().statusCode, c.code);
    if (!c.code) {
      EXPECT_EQ(server.requests().size(), before);
    }
  }
}

TEST_F(PlexClientTest, sign_in_answers_of_the_wrong_shape_or_no_server_fail_with_sign_in_words) {
  for (const QByteArray& body :
       {QByteArray("[1,2]"), QByteArray("not json"), QByteArray(R"({"MediaContainer":"x"})")}) {
    server.route("/", 200, body);
    auto config = run(PlexClient::authenticate(server.url(), kToken));
    ASSERT_FALSE(config);
    EXPECT_TRUE(config.error().message.startsWith("Connection failed: "))
        << config.error().message.toStdString();
  }
  const auto port = test_support::free_loopback_port(SOCK_STREAM);
  auto refused = run(PlexClient::authenticate(QString("http://127.0.0.1:%1").arg(port), kToken));
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().message.startsWith("Could not reach server: "));
  EXPECT_EQ(refused.error().statusCode, std::nullopt);
}

TEST_F(PlexClientTest, libraries_leave_out_music_and_photos_and_name_show_and_movie_folders) {
  server.route("/library/sections", 200, R"({"MediaContainer":{"Directory":[
    {"type":"movie","key":"1","title":"Movies","thumb":"/t/1"},
    {"type":"artist","key":"2","title":"Music"},
    {"type":"Photo","key":"3","title":"Pics"},
    {"type":"show","key":"4","title":"TV","art":"/a/4"},
    {"key":"5"},
    {"type":"movie","key":"","title":"No key"},
    "junk"]}})");
  auto nodes = run(client().getLibraries());
  ASSERT_TRUE(nodes) << nodes.error().message.toStdString();
  ASSERT_EQ(nodes->size(), 3u);
  EXPECT_EQ((*nodes)[0].id, "/library/sections/1/folder");
  EXPECT_EQ((*nodes)[0].thumbnailUrl, server.url("/t/1?X-Plex-Token=tok123"));
  EXPECT_EQ((*nodes)[1].id, "/library/sections/4/all");
  EXPECT_EQ((*nodes)[1].thumbnailUrl, server.url("/a/4?X-Plex-Token=tok123"));
  EXPECT_EQ((*nodes)[2].id, "/library/sections/5/folder");
  EXPECT_EQ((*nodes)[2].title, "Library");
  for (const auto& node : *nodes) {
    EXPECT_TRUE(node.isFolder);
    EXPECT_EQ(node.serverId, "plex_m1");
  }
  EXPECT_EQ(server.last().headers.value("x-plex-device"), "Desktop");
  EXPECT_EQ(server.last().headers.value("x-plex-version"), "1.0.0");
}

TEST_F(PlexClientTest, children_map_folders_first_then_videos_and_skip_what_cannot_be_opened) {
  server.route("/library/sections/3/folder", 200, R"({"MediaContainer":{
    "Directory":[{"fastKey":"12/children","title":"Sub"},{"key":""}],
    "Metadata":[
      {"type":"season","key":"/library/metadata/9/children","title":"S1","Media":[{}]},
      {"type":"episode","ratingKey":42,"title":"Plain title","duration":0,"viewOffset":1500,
       "Media":[{"Part":[{"key":"/library/parts/7/file.mkv","file":"/srv/trip_SBS_180.mkv"}]}]},
      {"type":"movie","ratingKey":"","title":"No key","Media":[{}]},
      {"type":"movie","title":"Folder without key"}]}})");
  auto nodes = run(client().getChildren("/library/sections/3/folder?parent=9", "  "));
  ASSERT_TRUE(nodes) << nodes.error().message.toStdString();
  EXPECT_EQ(server.last().target, "/library/sections/3/folder?parent=9");
  ASSERT_EQ(nodes->size(), 3u);
  EXPECT_EQ((*nodes)[0].id, "/library/sections/3/folder/12/children");
  EXPECT_TRUE((*nodes)[0].isFolder);
  EXPECT_EQ((*nodes)[1].id, "/library/metadata/9/children");
  EXPECT_TRUE((*nodes)[1].isFolder);
  const RemoteMediaNode& video = (*nodes)[2];
  EXPECT_FALSE(video.isFolder);
  EXPECT_EQ(video.id, "42");
  EXPECT_EQ(video.partKey, "/library/parts/7/file.mkv");
  EXPECT_EQ(video.stereoLayout, StereoLayout::leftRight);
  EXPECT_EQ(video.sphereCoverage, SphereCoverage::half);
  EXPECT_EQ(video.durationMs, std::nullopt);
  EXPECT_EQ(video.viewOffsetMs, 1500);
  EXPECT_EQ(video.storageKey(), "plex://plex_m1/42");
}

TEST_F(PlexClientTest, a_search_covers_the_whole_section_and_is_ignored_outside_sections) {
  server.route("/library/sections/3/all", 200, R"({"MediaContainer":{}})");
  server.route("/library/metadata/77/children", 200, R"({"MediaContainer":{}})");
  ASSERT_TRUE(run(client().getChildren("/library/sections/3/folder?parent=12", " a&b ")));
  EXPECT_EQ(server.last().target, "/library/sections/3/all?title=a%26b");
  ASSERT_TRUE(run(client().getChildren("/library/metadata/77/children", "mov")));
  EXPECT_EQ(server.last().target, "/library/metadata/77/children");
}

TEST_F(PlexClientTest, listing_failures_read_as_the_user_should_see_them) {
  struct Case {
    int status;
    QByteArray body;
    QString start;
    std::optional<int> code;
  };
  const std::vector<Case> cases{
      {401, "{}", "Unauthorized. Check your X-Plex-Token.", 401},
      {403, "{}", "Unauthorized. Check your X-Plex-Token.", 401},
      {502, "{}", "Plex returned HTTP 502", 502},
      {200, "[]", "Invalid JSON response from Plex", {}},
      {200, "{\"MediaContainer\":", "Request failed: ", {}},
      {200, R"({"MediaContainer":{"Directory":"x"}})", "Request failed: ", {}},
      {200, R"({"MediaContainer":{"Directory":[{"key":5}]}})", "Request failed: ", {}},
      // Deeper than any answer may nest: refused before it is parsed.
      {200, QByteArray(100000, '[') + QByteArray(100000, ']'), "Request failed: ", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body.left(60).toStdString());
    server.route("/library/sections", c.status, c.body);
    auto nodes = run(client().getLibraries());
    ASSERT_FALSE(nodes);
    EXPECT_TRUE(nodes.error().message.startsWith(c.start)) << nodes.error().message.toStdString();
    EXPECT_EQ(nodes.error().statusCode, c.code);
  }
}

TEST_F(PlexClientTest, a_server_that_never_answers_times_out_as_a_request_failure) {
  server.route("/library/sections", HttpReply{.hang = true});
  auto nodes = run(client().getLibraries());
  ASSERT_FALSE(nodes);
  EXPECT_TRUE(nodes.error().message.startsWith("Request failed: "))
      << nodes.error().message.toStdString();
}

TEST_F(PlexClientTest, the_token_goes_to_no_other_origin) {
  const PlexClient plex = client();
  EXPECT_EQ(plex.buildImageUrl("https://images.example.com/p.jpg"),
            "https://images.example.com/p.jpg");
  EXPECT_EQ(plex.buildImageUrl(server.url("/t?w=1&X-Plex-Token=old")),
            server.url("/t?w=1&X-Plex-Token=tok123"));
  EXPECT_EQ(plex.buildImageUrl(std::nullopt), std::nullopt);
  EXPECT_EQ(plex.buildImageUrl(""), std::nullopt);

  // The other parameters keep their values, delimiters inside them included.
  RemoteServerConfig odd = config();
  odd.accessToken = "a+b&c=d#e%41";
  const PlexClient odd_plex(odd);
  const auto image = odd_plex.buildImageUrl("/photo/:/transcode?url=%2Fa%3Fb%3D1%26c%3D2&w=3");
  ASSERT_TRUE(image);
  const QUrl parsed(*image);
  EXPECT_EQ(parsed.path(), "/photo/:/transcode");
  EXPECT_FALSE(parsed.hasFragment());
  EXPECT_EQ(QUrlQuery(parsed).queryItems(QUrl::FullyDecoded),
            (QList<QPair<QString, QString>>{
                {"url", "/a?b=1&c=2"}, {"w", "3"}, {"X-Plex-Token", "a+b&c=d#e%41"}}));

  RemoteServerConfig bare = config();
  bare.baseUrl = "http://plexhost";
  PlexClient joined(bare);
  RemoteMediaNode node;
  node.id = "1";
  node.partKey = ".evil.example/x";
  auto url = run(joined.getStreamUrl(node, StreamQuality::original));
  ASSERT_FALSE(url);
  EXPECT_EQ(url.error().message, "Could not resolve Plex stream URL");
}

TEST_F(PlexClientTest, stream_urls_play_the_part_or_request_a_capped_transcode) {
  PlexClient plex = client();
  RemoteMediaNode node;
  node.id = "42";
  node.partKey = "/library/parts/7/file.mkv";
  auto direct = run(plex.getStreamUrl(node, StreamQuality::original));
  ASSERT_TRUE(direct);
  EXPECT_EQ(*direct, server.url("/library/parts/7/file.mkv?X-Plex-Token=tok123"));
  EXPECT_TRUE(server.requests().empty());

  auto hls = run(plex.getStreamUrl(node, StreamQuality::p720));
  ASSERT_TRUE(hls);
  EXPECT_EQ(*hls,
            server.url("/video/:/transcode/universal/start.m3u8?path=%2Flibrary%2Fmetadata%2F42"
                       "&mediaIndex=0&partIndex=0&protocol=hls&directPlay=0&directStream=1"
                       "&videoQuality=100&maxVideoBitrate=5000&videoResolution=1280x720"
                       "&X-Plex-Platform=Generic&X-Plex-Client-Identifier=orvel_xr_desktop"
                       "&X-Plex-Token=tok123"));

  node.partKey.reset();
  server.route("/library/metadata/42", 200,
               R"({"MediaContainer":{"Metadata":[{"Media":[{"Part":[{"key":"/p/9"}]}]}]}})");
  auto looked_up = run(plex.getStreamUrl(node, StreamQuality::original));
  ASSERT_TRUE(looked_up);
  EXPECT_EQ(*looked_up, server.url("/p/9?X-Plex-Token=tok123"));
  server.route("/library/metadata/42", 200, R"({"MediaContainer":{"Metadata":[{"Media":[]}]}})");
  auto missing = run(plex.getStreamUrl(node, StreamQuality::original));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message, "Could not resolve Plex stream URL");
}

TEST_F(PlexClientTest, the_stop_report_names_the_position_and_never_fails) {
  server.route("/:/timeline", 500, "{}");
  RemoteMediaNode node;
  node.id = "42";
  node.durationMs = 90000;
  PlexClient plex = client();
  QCoro::waitFor(plex.reportPlaybackStopped(node, 1234));
  EXPECT_EQ(server.last().target,
            "/:/timeline?ratingKey=42&key=%2Flibrary%2Fmetadata%2F42&state=stopped&time=1234"
            "&duration=90000");

  RemoteServerConfig gone = config();
  gone.baseUrl = QString("http://127.0.0.1:%1").arg(test_support::free_loopback_port(SOCK_STREAM));
  PlexClient unreachable(gone);
  QCoro::waitFor(unreachable.reportPlaybackStopped(node, 1));
}

}  // namespace
}  // namespace app::features::vr_video::remote
