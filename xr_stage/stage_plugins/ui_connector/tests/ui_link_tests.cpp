#include "xr_stage/stage_plugins/ui_connector/ui_link.h"

#include <chrono>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "shared/test_support/eventually.h"
#include "shared/test_support/log_capture.h"
#include "xr_stage/testing/ui_test_server.h"

namespace xr_stage::stage_plugins::ui_connector {
namespace {

using namespace std::chrono_literals;
using ipc_messages::ClientMessage;
using ipc_messages::ServerMessage;
namespace cm = ipc_messages::client_message;
namespace sm = ipc_messages::server_message;
using ::testing::ElementsAre;

constexpr const char* kLog = "xr_stage::stage_plugins::ui_connector";

std::vector<ServerMessage> receive(UiLink& link, std::size_t count) {
  std::vector<ServerMessage> got;
  test_support::eventually([&] {
    for (auto& m : link.take_incoming()) got.push_back(std::move(m));
    return got.size() >= count;
  });
  return got;
}

class UiLinkTest : public ::testing::Test {
 protected:
  UiLink make_link(UiLinkLimits limits = {}) {
    return UiLink(
        [path = server.path()]()
            -> tl::expected<std::string, common_kox::storage_manager::StorageError> {
          return path;
        },
        limits);
  }
  testing::UiTestServer server;
};

TEST_F(UiLinkTest, messages_queued_while_the_ui_is_away_arrive_in_order_after_connecting) {
  test_support::LogCapture logs;
  auto link = make_link();
  link.send(ClientMessage(cm::AddDisplay{1920.0f, 1080.0f}));
  link.send(ClientMessage(cm::CalibrationStarted{}));
  link.start_attempt();  // nobody listens yet
  ASSERT_TRUE(test_support::eventually([&] { return !link.active(); }));
  EXPECT_EQ(link.pending_count(), 2u);
  EXPECT_EQ(logs.count(kLog, "warning|Failed to connect to socket: No such file or directory"), 1u);

  // Equal messages are both kept: the UI must see each request.
  link.send(ClientMessage(cm::AddDisplay{1920.0f, 1080.0f}));
  server.listen();
  link.start_attempt();
  ASSERT_TRUE(server.accept());
  EXPECT_THAT(server.read_lines(3),
              ElementsAre("{\"AddDisplay\":[1920.0,1080.0]}\n", "\"CalibrationStarted\"\n",
                          "{\"AddDisplay\":[1920.0,1080.0]}\n"));
  link.send(ClientMessage(cm::Pong{}));
  EXPECT_THAT(server.read_lines(1), ElementsAre("\"Pong\"\n"));
  EXPECT_TRUE(link.connected());
}

TEST_F(UiLinkTest, a_ui_that_goes_away_is_noticed_and_later_messages_reach_the_next_one) {
  server.listen();
  auto link = make_link();
  link.start_attempt();
  ASSERT_TRUE(server.accept());
  ASSERT_TRUE(test_support::eventually([&] { return link.connected(); }));

  server.stop();  // the UI quits
  ASSERT_TRUE(test_support::eventually([&] { return !link.active(); }));
  EXPECT_FALSE(link.connected());
  link.send(ClientMessage(cm::CalibrationComplete{}));
  link.send(ClientMessage(cm::BringAppToCurrentDisplay{}));

  server.listen();  // the UI comes back
  link.start_attempt();
  ASSERT_TRUE(server.accept());
  EXPECT_THAT(server.read_lines(2),
              ElementsAre("\"CalibrationComplete\"\n", "\"BringAppToCurrentDisplay\"\n"));
}

TEST_F(UiLinkTest, a_full_queue_drops_the_oldest_and_says_how_many) {
  test_support::LogCapture logs;
  auto link = make_link({.max_pending = 2});
  link.send(ClientMessage(cm::CalibrationStarted{}));
  link.send(ClientMessage(cm::CalibrationComplete{}));
  link.send(ClientMessage(cm::Pong{}));
  link.send(ClientMessage(cm::BringAppToCurrentDisplay{}));
  EXPECT_EQ(link.pending_count(), 2u);
  // The second drop comes within a second of the first: it waits to be said with the next.
  EXPECT_EQ(logs.count(kLog, "warning|UI link queue full: dropped 1 oldest message(s)"), 1u);

  server.listen();
  link.start_attempt();
  ASSERT_TRUE(server.accept());
  EXPECT_THAT(server.read_lines(2), ElementsAre("\"Pong\"\n", "\"BringAppToCurrentDisplay\"\n"));
}

TEST_F(UiLinkTest, a_ui_that_sends_faster_than_the_engine_takes_waits_and_loses_nothing) {
  server.listen();
  auto link = make_link({.max_incoming = 8});
  link.start_attempt();
  ASSERT_TRUE(server.accept());
  // The UI writes until its socket takes no more. Unread, the link's queue fills, the link
  // stops reading and the socket's buffers fill; a link that read everything would take it all.
  constexpr std::size_t kFlood = 24 << 20;
  const std::string lines = [] {
    std::string s;
    for (int i = 0; i < 512; ++i) s += "\"Ping\"\n";
    return s;
  }();
  std::size_t written = 0;
  auto last_progress = std::chrono::steady_clock::now();
  while (written < kFlood && std::chrono::steady_clock::now() - last_progress < 300ms) {
    const auto n = server.try_write(lines);
    if (n > 0) {
      written += n;
      last_progress = std::chrono::steady_clock::now();
    }
  }
  EXPECT_LT(written, kFlood);
  // Once the engine takes them, every message arrives, in bounded batches.
  const std::size_t sent = written / 7;
  std::size_t got = 0;
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (got < sent && std::chrono::steady_clock::now() < deadline) {
    const auto batch = link.take_incoming(100);
    ASSERT_LE(batch.size(), 100u);
    got += batch.size();
    if (batch.empty()) std::this_thread::yield();
  }
  EXPECT_EQ(got, sent);
}

TEST_F(UiLinkTest, a_message_that_cannot_be_written_is_dropped_with_a_log_line) {
  test_support::LogCapture logs;
  auto link = make_link();
  link.send(ClientMessage(cm::AddDisplay{std::numeric_limits<float>::quiet_NaN(), 1.0f}));
  EXPECT_EQ(link.pending_count(), 0u);
  EXPECT_EQ(logs.of(kLog).size(), 1u);
}

TEST_F(UiLinkTest, incoming_lines_are_split_joined_and_bad_ones_skipped) {
  test_support::LogCapture logs;
  server.listen();
  auto link = make_link({.max_line_bytes = 64});
  link.start_attempt();
  ASSERT_TRUE(server.accept());
  // Two in one read, empty lines, CRLF, invalid JSON, text after the value, an unknown variant,
  // an overlong line, and a line cut across two writes.
  server.write("\"Ping\"\n\n\n\"Exit\"\r\n{bad\n\"Ping\" x\n\"Fly\"\n" + std::string(100, 'a') +
               "\n\"Sta");
  std::this_thread::sleep_for(30ms);
  server.write("rtCalibration\"\n");
  const auto got = receive(link, 3);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_TRUE(got[0].is<sm::Ping>());
  EXPECT_TRUE(got[1].is<sm::Exit>());
  EXPECT_TRUE(got[2].is<sm::StartCalibration>());
  std::size_t invalid = 0;
  for (const auto& line : logs.of(kLog))
    invalid += line.find("Got invalid message") != std::string::npos;
  EXPECT_EQ(invalid, 3u);
  EXPECT_EQ(logs.count(kLog, "warning|Dropped an incoming line longer than 64 bytes"), 1u);
  EXPECT_TRUE(link.connected());
}

TEST_F(UiLinkTest, typed_keys_never_reach_the_log) {
  test_support::LogCapture logs;
  server.listen();
  auto link = make_link();
  link.start_attempt();
  ASSERT_TRUE(server.accept());
  // A good line, one cut short, and one whose error would quote the secret.
  server.write(
      "{\"ShowPopup\":\"hunter2-secret\"}\n{\"ShowPopup\":\"hunter2-secret\"\n"
      "{\"KeyboardInput\":[\"KeyA\",\"hunter2-secret\"]}\n");
  ASSERT_EQ(receive(link, 1).size(), 1u);
  std::this_thread::sleep_for(30ms);
  for (const auto& line : logs.lines()) EXPECT_EQ(line.find("hunter2"), std::string::npos) << line;
  std::size_t invalid = 0;
  for (const auto& line : logs.of(kLog))
    invalid += line.find("Got invalid message") != std::string::npos;
  EXPECT_EQ(invalid, 2u);
}

}  // namespace
}  // namespace xr_stage::stage_plugins::ui_connector
