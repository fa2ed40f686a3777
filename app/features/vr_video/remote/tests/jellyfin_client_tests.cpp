#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include <nlohmann/json.hpp>

#include "app/features/vr_video/remote/jellyfin_client.h"
#include "app/features/vr_video/remote/tests/remote_test_server.h"
#include "shared/test_support/loopback_ports.h"

namespace app::features::vr_video::remote {
namespace {

using testing::HttpReply;
using testing::run;
using testing::ScriptedMediaServer;

constexpr RemoteTimeouts kShort{std::chrono::milliseconds(300), std::chrono::milliseconds(300)};

constexpr auto kSignedIn =
    R"({"AccessToken":"jt","ServerId":"srv1","User":{"Id":"u1","Name":"Ann"}})";

class JellyfinClientTest : public ::testing::Test {
 protected:
  JellyfinClient client(RemoteTimeouts timeouts = kShort) const {
    RemoteServerConfig c;
    c.id = "srv1";
    c.baseUrl = server.url();
    c.userId = "u1";
    c.accessToken = "jt";
    return JellyfinClient(c, timeouts);
  }

  ScriptedMediaServer server;
};

TEST(JellyfinAuthHeader, names_the_app_and_adds_the_token_only_when_there_is_one) {
  EXPECT_EQ(
      JellyfinClient::buildAuthHeader(),
      R"(MediaBrowser Client="OrvelXR", Device="Desktop", DeviceId="orvel_xr_desktop", Version="1.0.0")");
  EXPECT_EQ(
      JellyfinClient::buildAuthHeader("t1"),
      R"(MediaBrowser Client="OrvelXR", Device="Desktop", DeviceId="orvel_xr_desktop", Version="1.0.0", Token="t1")");
}

TEST_F(JellyfinClientTest, sign_in_sends_the_name_trimmed_and_the_password_as_typed) {
  server.route("/Users/AuthenticateByName", 200, kSignedIn);
  server.route("/System/Info/Public", 200, R"({"ServerName":"  Attic  "})");
  auto config = run(JellyfinClient::authenticate(server.url() + "//", "  ann ", " pw ", kShort));
  ASSERT_TRUE(config) << config.error().message.toStdString();
  const auto& sign_in = server.requests().front();
  EXPECT_EQ(sign_in.method, "POST");
  EXPECT_EQ(sign_in.body, R"({"Username":"ann","Pw":" pw "})");
  EXPECT_EQ(sign_in.headers.value("authorization"), JellyfinClient::buildAuthHeader());
  EXPECT_EQ(config->id, "srv1");
  EXPECT_EQ(config->type, RemoteSourceType::jellyfin);
  EXPECT_EQ(config->name, "Attic");
  EXPECT_EQ(config->baseUrl, server.url());
  EXPECT_EQ(config->userId, "u1");
  EXPECT_EQ(config->username, "Ann");
  EXPECT_EQ(config->accessToken, "jt");
}

TEST_F(JellyfinClientTest, sign_in_keeps_the_host_as_name_when_public_info_hangs) {
  server.route("/Users/AuthenticateByName", 200, R"({"AccessToken":"jt","User":{"Id":"u1"}})");
  server.route("/System/Info/Public", HttpReply{.hang = true});
  auto config = run(JellyfinClient::authenticate(server.url(), "ann", "", kShort));
  ASSERT_TRUE(config) << config.error().message.toStdString();
  EXPECT_EQ(config->name, "127.0.0.1");
  EXPECT_EQ(config->id, server.url().mid(7));
  EXPECT_EQ(config->username, "ann");
  EXPECT_EQ(server.requests().front().body, R"({"Username":"ann","Pw":""})");
  EXPECT_EQ(fallback_identity("https://jf.lan", 443), "jf.lan:443");
}

TEST_F(JellyfinClientTest, sign_in_failures_carry_their_message_and_status) {
  struct Case {
    int status;
    QByteArray body;
    QString message;
    std::optional<int> code;
  };
  const std::vector<Case> cases{
      {400, "{}", "Invalid username or password", 401},
      {401, "{}", "Invalid username or password", 401},
      {403, "{}", "Jellyfin returned HTTP 403", 403},
      {200,
       R"({"AccessToken":"","User":{"Id":"u1"}})",
       "Unexpected response from Jellyfin server",
       {}},
      {200, R"({"AccessToken":"jt"})", "Unexpected response from Jellyfin server", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message.toStdString());
    server.route("/Users/AuthenticateByName", c.status, c.body);
    auto config = run(JellyfinClient::authenticate(server.url(), "ann", "pw", kShort));
    ASSERT_FALSE(config);
    EXPECT_EQ(config.error().message, c.message);
    EXPECT_EQ(config.error().statusCode, c.code);
  }
  server.route("/Users/AuthenticateByName", 200, R"({"AccessToken":7})");
  auto shape = run(JellyfinClient::authenticate(server.url(), "ann", "pw", kShort));
  ASSERT_FALSE(shape);
  EXPECT_TRUE(shape.error().message.startsWith("Connection failed: "));
  auto invalid = run(JellyfinClient::authenticate("http://", "ann", "pw", kShort));
  ASSERT_FALSE(invalid);
  EXPECT_EQ(invalid.error().message, "Enter a valid server URL (e.g. http://192.168.1.10:8096)");
}

TEST_F(JellyfinClientTest, libraries_leave_out_non_video_views_in_any_letter_case) {
  server.route("/Users/u1/Views", 200, R"({"Items":[
    {"Id":"a","Name":"Movies","CollectionType":"movies","IsFolder":false},
    {"Id":"b","Name":"Music","CollectionType":"MUSIC"},
    {"Id":"c","Name":"Books","CollectionType":"books"},
    {"Id":"d","Name":"Audio","CollectionType":"audiobooks"},
    {"Id":"e","Name":"Lists","CollectionType":"Playlists"},
    {"Id":"f","Name":"Pics","CollectionType":"photos"},
    {"Id":"g","Name":"Mixed"},
    {"Id":"h","Name":"TV","CollectionType":"tvshows","ImageTags":{"Primary":"x"}}]})");
  auto nodes = run(client().getLibraries());
  ASSERT_TRUE(nodes) << nodes.error().message.toStdString();
  ASSERT_EQ(nodes->size(), 3u);
  EXPECT_EQ((*nodes)[0].id, "a");
  EXPECT_TRUE((*nodes)[0].isFolder);
  EXPECT_EQ((*nodes)[1].id, "g");
  EXPECT_EQ((*nodes)[2].thumbnailUrl,
            server.url("/Items/h/Images/Primary?maxWidth=640&quality=90&api_key=jt"));
  EXPECT_EQ(server.last().headers.value("x-emby-token"), "jt");
  EXPECT_EQ(server.last().headers.value("authorization"), JellyfinClient::buildAuthHeader("jt"));
}

TEST_F(JellyfinClientTest, children_ask_in_a_fixed_order_and_keep_folders_and_videos) {
  server.route("/Users/u1/Items", 200, R"({"Items":[
    {"Id":"f1","Name":"Trips","IsFolder":true},
    {"Id":"v1","Name":"Plain","MediaType":"Video","RunTimeTicks":9999,
     "UserData":{"PlaybackPositionTicks":900000000},"Video3DFormat":"HalfSideBySide"},
    {"Id":"v2","Name":"x","MediaType":"Video","Path":"/m/trip_sbs_180.mp4",
     "Video3DFormat":"FullTopAndBottom","RunTimeTicks":0},
    {"Id":"s1","Name":"Song","IsFolder":false,"MediaType":"Audio"}]})");
  auto nodes = run(client().getChildren("p1", "  "));
  ASSERT_TRUE(nodes) << nodes.error().message.toStdString();
  using Items = QList<QPair<QString, QString>>;
  EXPECT_EQ(server.last_query(),
            (Items{{"ParentId", "p1"},
                   {"Fields", "Path,MediaSources,UserData,RunTimeTicks,Video3DFormat"},
                   {"SortBy", "IsFolder,SortName"},
                   {"SortOrder", "Ascending"}}));
  ASSERT_EQ(nodes->size(), 3u);
  EXPECT_TRUE((*nodes)[0].isFolder);
  const RemoteMediaNode& plain = (*nodes)[1];
  EXPECT_EQ(plain.durationMs, 0);
  EXPECT_EQ(plain.viewOffsetMs, 90000);
  EXPECT_EQ(plain.stereoLayout, StereoLayout::leftRight);
  EXPECT_EQ(plain.thumbnailUrl, std::nullopt);
  const RemoteMediaNode& marked = (*nodes)[2];
  EXPECT_EQ(marked.stereoLayout, StereoLayout::topBottom);
  EXPECT_EQ(marked.sphereCoverage, SphereCoverage::half);
  EXPECT_EQ(marked.durationMs, std::nullopt);
  EXPECT_EQ(marked.storageKey(), "jellyfin://srv1/v2");

  ASSERT_TRUE(run(client().getChildren("p1", " cat ")));
  const auto query = server.last_query();
  ASSERT_EQ(query.size(), 6);
  EXPECT_EQ(query[4], (QPair<QString, QString>{"Recursive", "true"}));
  EXPECT_EQ(query[5], (QPair<QString, QString>{"SearchTerm", "cat"}));
}

TEST_F(JellyfinClientTest, listing_failures_read_as_the_user_should_see_them) {
  struct Case {
    int status;
    QByteArray body;
    QString start;
    std::optional<int> code;
  };
  const std::vector<Case> cases{
      {401, "{}", "Session expired or unauthorized. Please reconnect this server.", 401},
      {403, "{}", "Jellyfin returned HTTP 403", 403},
      {200, "\"text\"", "Invalid JSON response from server", {}},
      {200, "{", "Request failed: ", {}},
      {200, R"({"Items":{"a":1}})", "Request failed: ", {}},
      {200, R"({"Items":[{"Id":"x","IsFolder":"yes"}]})", "Request failed: ", {}},
      {200,
       R"({"Items":[{"Id":"x","IsFolder":true,"RunTimeTicks":"long"}]})",
       "Request failed: ",
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body.toStdString());
    server.route("/Users/u1/Items", c.status, c.body);
    auto nodes = run(client().getChildren("p1", ""));
    ASSERT_FALSE(nodes);
    EXPECT_TRUE(nodes.error().message.startsWith(c.start)) << nodes.error().message.toStdString();
    EXPECT_EQ(nodes.error().statusCode, c.code);
  }
  RemoteServerConfig gone;
  gone.baseUrl = QString("http://127.0.0.1:%1").arg(test_support::free_loopback_port(SOCK_STREAM));
  gone.userId = "u1";
  JellyfinClient unreachable(gone, kShort);
  auto refused = run(unreachable.getLibraries());
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().message.startsWith("Network error: "));
}

// The address space this process has mapped now, in bytes.
std::size_t mapped_bytes() {
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0;
  statm >> pages;
  return pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

TEST_F(JellyfinClientTest, bracket_bombs_fail_as_bad_answers_within_little_memory) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Parsed, either would cost gigabytes: one node per bracket.
  const RemoteTimeouts kLong{std::chrono::seconds(20), std::chrono::seconds(20)};
  for (const int size : {32 << 20, (16 << 20) - 1}) {
    EXPECT_EXIT(
        {
          server.route("/Users/u1/Items", 200, QByteArray(size, '['));
          ::mallopt(M_ARENA_MAX, 1);  // no per-thread arenas reserving address space
          rlimit limit{};
          limit.rlim_cur = mapped_bytes() + (std::size_t{768} << 20);
          limit.rlim_max = RLIM_INFINITY;
          ::setrlimit(RLIMIT_AS, &limit);
          auto nodes = run(client(kLong).getChildren("p1", ""));
          std::exit(!nodes && nodes.error().message.startsWith("Request failed: ") ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "")
        << size;
  }
}

TEST_F(JellyfinClientTest, hostile_numbers_and_huge_ticks_do_not_break_the_mapping) {
  server.route("/Users/u1/Items", 200,
               R"({"Items":[{"Id":"v","MediaType":"Video","RunTimeTicks":1e300,
                 "UserData":{"PlaybackPositionTicks":-5}}]})");
  auto nodes = run(client().getChildren("p1", ""));
  ASSERT_TRUE(nodes) << nodes.error().message.toStdString();
  ASSERT_EQ(nodes->size(), 1u);
  EXPECT_GT(*(*nodes)[0].durationMs, 0);
  EXPECT_EQ((*nodes)[0].viewOffsetMs, std::nullopt);
}

TEST_F(JellyfinClientTest, stream_urls_need_no_request) {
  JellyfinClient jellyfin = client();
  RemoteMediaNode node;
  node.id = "v1";
  auto original = run(jellyfin.getStreamUrl(node, StreamQuality::original));
  ASSERT_TRUE(original);
  EXPECT_EQ(*original, server.url("/Videos/v1/stream?Static=true&api_key=jt"));
  auto hls = run(jellyfin.getStreamUrl(node, StreamQuality::p1080));
  ASSERT_TRUE(hls);
  EXPECT_EQ(*hls, server.url("/Videos/v1/master.m3u8?MediaSourceId=v1&DeviceId=orvel_xr_desktop"
                             "&api_key=jt&VideoCodec=h264&AudioCodec=aac&MaxHeight=1080"
                             "&VideoBitrate=10000000"));
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(JellyfinClientTest, the_stop_report_sends_ticks_and_never_fails) {
  server.route("/Sessions/Playing/Stopped", 500, "{}");
  RemoteMediaNode node;
  node.id = "v1";
  JellyfinClient jellyfin = client();
  QCoro::waitFor(jellyfin.reportPlaybackStopped(node, 90000));
  EXPECT_EQ(server.last().method, "POST");
  EXPECT_EQ(server.last().body,
            R"({"ItemId":"v1","PositionTicks":900000000,"PlayMethod":"DirectStream"})");
  server.route("/Sessions/Playing/Stopped", HttpReply{.hang = true});
  QCoro::waitFor(jellyfin.reportPlaybackStopped(node, 1));
}

}  // namespace
}  // namespace app::features::vr_video::remote
