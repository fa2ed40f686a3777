#include "native_core/api/services/socket_service.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "native_core/api/services/tests/service_test_support.h"

namespace native_core::api::services {
namespace {

using ipc_messages::ClientMessage;
using ipc_messages::ServerMessage;
using testing::eventually;
namespace cm = ipc_messages::client_message;
namespace sm = ipc_messages::server_message;

const ClientMessage kConnected{cm::Connected{}};
const ClientMessage kDisconnected{cm::Disconnected{}};

// A renderer's end of the link, on a plain blocking socket.
class Renderer {
 public:
  explicit Renderer(const std::string& path) {
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~Renderer() { close(); }
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  bool connected() const { return connected_; }
  void write(std::string_view bytes) {
    while (!bytes.empty()) {
      const auto n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n <= 0) return;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
  }
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  /// The next line without its line feed; none when the server ended the connection or nothing
  /// came in time.
  std::optional<std::string> read_line(int timeout_ms = 3000) {
    for (;;) {
      if (auto end = pending_.find('\n'); end != std::string::npos) {
        std::string line = pending_.substr(0, end);
        pending_.erase(0, end + 1);
        return line;
      }
      if (!fill(timeout_ms)) return std::nullopt;
    }
  }

  /// True when the server closes the connection within the time (pending data is skipped).
  bool sees_end(int timeout_ms = 3000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      char buffer[65536];
      const auto n = ::recv(fd_, buffer, sizeof buffer, 0);
      if (n <= 0) return true;
    }
    return false;
  }

 private:
  bool fill(int timeout_ms) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, timeout_ms) <= 0) return false;
    char buffer[4096];
    const auto n = ::recv(fd_, buffer, sizeof buffer, 0);
    if (n <= 0) return false;
    pending_.append(buffer, static_cast<std::size_t>(n));
    return true;
  }

  int fd_ = -1;
  bool connected_ = false;
  std::string pending_;
};

class SocketServiceTest : public ::testing::Test {
 protected:
  std::string path() const { return (folder_.path() / "orvelxr.sock").string(); }

  std::unique_ptr<SocketService> make_service(std::optional<uid_t> allowed = std::nullopt,
                                              SocketService::Options options = {}) {
    options.socket_path = path();
    options.allowed_uid = allowed;
    options.write_stall_limit = std::chrono::milliseconds(300);
    return std::make_unique<SocketService>(runtime_.executor(), options);
  }

  std::unique_ptr<SocketService> started_service(SocketService::Options options = {}) {
    auto service = make_service(std::nullopt, options);
    service->client_messages(ui_.sink());
    EXPECT_TRUE(service->start_server());
    return service;
  }

  // Connects and waits until the UI has heard of this connection.
  std::unique_ptr<Renderer> connect_renderer() {
    const auto before = ui_.count(kConnected);
    auto renderer = std::make_unique<Renderer>(path());
    EXPECT_TRUE(renderer->connected());
    EXPECT_TRUE(eventually([&] { return ui_.count(kConnected) == before + 1; }));
    return renderer;
  }

  testing::Runtime runtime_{3};
  testing::TempFolder folder_;
  testing::Recorder<ClientMessage> ui_;
};

TEST_F(SocketServiceTest, calls_outside_a_running_loop_fail_with_their_texts) {
  auto service = make_service();
  EXPECT_FALSE(service->is_running());
  EXPECT_EQ(service->send_event(ServerMessage{sm::Ping{}}).error().text, "Sender is not available");
  EXPECT_EQ(service->start_server().error().text, "Client tx is not set");
  EXPECT_FALSE(service->is_running());

  service->client_messages(ui_.sink());
  ASSERT_TRUE(service->start_server());
  EXPECT_TRUE(service->is_running());
  service->stop_server();
  EXPECT_FALSE(service->is_running());
  EXPECT_EQ(service->send_event(ServerMessage{sm::Ping{}}).error().text, "Sender is not available");
  service->stop_server();  // stopping twice changes nothing
  EXPECT_FALSE(service->is_running());
}

TEST_F(SocketServiceTest, socket_is_private_to_the_user) {
  auto service = started_service();
  struct stat info {};
  ASSERT_EQ(::stat(path().c_str(), &info), 0);
  EXPECT_TRUE(S_ISSOCK(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(info.st_uid, ::geteuid());
}

TEST_F(SocketServiceTest, every_renderer_receives_every_message_in_order) {
  auto service = started_service();
  auto first = connect_renderer();
  auto second = connect_renderer();
  ASSERT_TRUE(service->send_event(ServerMessage{sm::Ping{}}));
  ASSERT_TRUE(service->send_event(ServerMessage{sm::ShowPopup{"Hello"}}));
  ASSERT_TRUE(service->send_event(ServerMessage{sm::SetBasicModeGap{0.5f}}));
  for (auto* renderer : {first.get(), second.get()}) {
    EXPECT_EQ(renderer->read_line(), R"("Ping")");
    EXPECT_EQ(renderer->read_line(), R"({"ShowPopup":"Hello"})");
    EXPECT_EQ(renderer->read_line(), R"({"SetBasicModeGap":0.5})");
  }

  first->close();
  ASSERT_TRUE(eventually([&] { return ui_.count(kDisconnected) == 1; }));
  ASSERT_TRUE(service->send_event(ServerMessage{sm::Pong{}}));
  EXPECT_EQ(second->read_line(), R"("Pong")");
  EXPECT_EQ(ui_.count(kConnected), 2u);
  EXPECT_EQ(ui_.count(kDisconnected), 1u);
}

TEST_F(SocketServiceTest, a_message_without_renderers_is_dropped_not_kept) {
  auto service = started_service();
  ASSERT_TRUE(service->send_event(ServerMessage{sm::Ping{}}));
  auto renderer = connect_renderer();
  ASSERT_TRUE(service->send_event(ServerMessage{sm::Pong{}}));
  EXPECT_EQ(renderer->read_line(), R"("Pong")");
}

TEST_F(SocketServiceTest, lines_are_reassembled_and_bad_lines_skipped) {
  auto service = started_service();
  auto renderer = connect_renderer();
  const std::string long_name(3000, 'n');
  const std::string long_line =
      R"({"RemoveDisplay":{"id":7,"name":")" + long_name +
      R"(","friendly_name":"","x":0,"y":0,"width":1,"height":1,"scale_factor":1.0,)"
      R"("window_type":{"PickedTarget":{"is_window":true}},)"
      R"("properties":{"enabled":true,"capture_resolution":"R1080p","capture_fps":"F60"},)"
      R"("pipewire_node_id":null}})";
  // Split inside a value, two in one write, empty lines, a bad line between good ones, a line
  // longer than one read, and a last line without its line feed.
  renderer->write(R"({"AddDisplay":[19)");
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  renderer->write(
      "20.0,1080.0]}\n\"Ping\"\n\"Pong\"\n\n\n{not json}\n\"BringAppToCurrentDisplay\"\n");
  renderer->write(long_line.substr(0, 2000));
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  renderer->write(long_line.substr(2000) + "\n\"CalibrationStarted\"");
  renderer->close();

  ASSERT_TRUE(eventually([&] { return ui_.count(kDisconnected) == 1; }));
  const auto items = ui_.items();
  ASSERT_EQ(items.size(), 8u);
  EXPECT_EQ(items[0], kConnected);
  EXPECT_EQ(items[1], ClientMessage(cm::AddDisplay{1920.0f, 1080.0f}));
  EXPECT_EQ(items[2], ClientMessage(cm::Ping{}));
  EXPECT_EQ(items[3], ClientMessage(cm::Pong{}));
  EXPECT_EQ(items[4], ClientMessage(cm::BringAppToCurrentDisplay{}));
  ASSERT_TRUE(items[5].is<cm::RemoveDisplay>());
  EXPECT_EQ(std::get<cm::RemoveDisplay>(items[5]).window.name, long_name);
  EXPECT_EQ(items[6], ClientMessage(cm::CalibrationStarted{}));
  EXPECT_EQ(items[7], kDisconnected);
}

TEST_F(SocketServiceTest, an_overlong_line_ends_only_its_connection) {
  auto service = started_service();
  auto flooder = connect_renderer();
  auto other = connect_renderer();
  const std::string chunk(64 * 1024, 'x');
  std::jthread writer([&] {
    for (int i = 0; i < 20; ++i) flooder->write(chunk);  // 1.25 MiB and no line feed
  });
  EXPECT_TRUE(flooder->sees_end());
  writer.join();
  ASSERT_TRUE(eventually([&] { return ui_.count(kDisconnected) == 1; }));
  other->write("\"Ping\"\n");
  ASSERT_TRUE(eventually([&] { return ui_.count(ClientMessage(cm::Ping{})) == 1; }));
  ASSERT_TRUE(service->send_event(ServerMessage{sm::Pong{}}));
  EXPECT_EQ(other->read_line(), R"("Pong")");
}

TEST_F(SocketServiceTest, a_peer_of_another_user_is_refused_before_anything_is_read) {
  auto service = make_service(::geteuid() + 1);
  service->client_messages(ui_.sink());
  ASSERT_TRUE(service->start_server());
  Renderer stranger(path());
  ASSERT_TRUE(stranger.connected());  // the kernel accepts; the server then checks the peer
  stranger.write("\"Ping\"\n");
  EXPECT_TRUE(stranger.sees_end());
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(ui_.items().empty());
}

TEST_F(SocketServiceTest, a_renderer_that_stops_reading_does_not_hold_up_the_others) {
  auto service = started_service();
  auto stalled = connect_renderer();
  auto reader = connect_renderer();
  const std::string text(64 * 1024, 'p');
  constexpr int kMessages = 160;  // 10 MiB: more than the kernel buffers and the output bound
  int received = 0;
  std::jthread reading([&] {
    while (received < kMessages && reader->read_line(5000)) ++received;
  });
  for (int i = 0; i < kMessages; ++i) {
    ASSERT_TRUE(service->send_event(ServerMessage{sm::ShowPopup{text}}));
  }
  reading.join();
  EXPECT_EQ(received, kMessages);
  EXPECT_EQ(ui_.count(kDisconnected), 0u);
  // The stalled renderer's write has made no progress for longer than the limit: the next
  // broadcast drops it, and still reaches the reader.
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  ASSERT_TRUE(service->send_event(ServerMessage{sm::Ping{}}));
  EXPECT_EQ(reader->read_line(), R"("Ping")");
  EXPECT_TRUE(eventually([&] { return ui_.count(kDisconnected) == 1; }));
  EXPECT_TRUE(stalled->sees_end());
}

TEST_F(SocketServiceTest, past_the_bound_a_newcomer_takes_the_place_of_an_idle_connection_only) {
  SocketService::Options options;
  options.max_clients = 2;
  options.idle_limit = std::chrono::milliseconds(300);
  auto service = started_service(options);
  auto idle = connect_renderer();
  auto talking = connect_renderer();
  // Both were heard from just now: no room.
  Renderer refused(path());
  EXPECT_TRUE(refused.sees_end());
  EXPECT_EQ(ui_.count(kConnected), 2u);

  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  talking->write("\"Pong\"\n");
  ASSERT_TRUE(eventually([&] { return ui_.count(ClientMessage{cm::Pong{}}) == 1; }));
  // The one quiet past the limit gives way; the one that spoke stays.
  auto newcomer = connect_renderer();
  EXPECT_TRUE(idle->sees_end());
  EXPECT_TRUE(eventually([&] { return ui_.count(kDisconnected) == 1; }));
  ASSERT_TRUE(service->send_event(ServerMessage{sm::Ping{}}));
  EXPECT_EQ(talking->read_line(), R"("Ping")");
  EXPECT_EQ(newcomer->read_line(), R"("Ping")");
}

TEST_F(SocketServiceTest, a_second_start_disconnects_the_first_loops_renderers) {
  auto service = started_service();
  auto old_renderer = connect_renderer();
  ASSERT_TRUE(service->start_server());
  EXPECT_TRUE(old_renderer->sees_end());
  EXPECT_TRUE(eventually([&] { return ui_.count(kDisconnected) == 1; }));
  EXPECT_EQ(ui_.errors(), std::vector<std::string>{"Server shutdown"});

  EXPECT_TRUE(service->is_running());
  auto new_renderer = connect_renderer();
  ASSERT_TRUE(service->send_event(ServerMessage{sm::Exit{}}));
  EXPECT_EQ(new_renderer->read_line(), R"("Exit")");
}

TEST_F(SocketServiceTest, a_stale_socket_is_replaced) {
  {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path().c_str());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);  // the file stays, with no server behind it
  }
  auto service = started_service();
  EXPECT_TRUE(service->is_running());
  EXPECT_TRUE(connect_renderer()->connected());
  EXPECT_TRUE(ui_.errors().empty());
}

TEST_F(SocketServiceTest, what_is_not_a_stale_socket_is_left_alone) {
  // A live server, and a plain file: neither is removed, and no loop runs.
  auto live = started_service();
  testing::Recorder<ClientMessage> second_ui;
  auto intruder = make_service();
  intruder->client_messages(second_ui.sink());
  ASSERT_TRUE(intruder->start_server());
  EXPECT_FALSE(intruder->is_running());
  ASSERT_EQ(second_ui.errors().size(), 1u);
  EXPECT_EQ(second_ui.errors()[0],
            "Failed to reset socket: a server is already listening at " + path());
  EXPECT_EQ(intruder->send_event(ServerMessage{sm::Ping{}}).error().text, "Error sending event");
  // The probe that found the live server was one short connection to it.
  ASSERT_TRUE(eventually([&] { return ui_.count(kDisconnected) == 1; }));
  EXPECT_TRUE(connect_renderer()->connected());  // the first server still serves
  live->stop_server();

  std::ofstream(path()) << "keep me";
  testing::Recorder<ClientMessage> third_ui;
  auto service = make_service();
  service->client_messages(third_ui.sink());
  ASSERT_TRUE(service->start_server());
  EXPECT_FALSE(service->is_running());
  ASSERT_EQ(third_ui.errors().size(), 1u);
  EXPECT_EQ(third_ui.errors()[0],
            "Failed to reset socket: " + path() + " is not a socket of this user");
  std::ifstream kept(path());
  std::string content;
  std::getline(kept, content);
  EXPECT_EQ(content, "keep me");
}

TEST_F(SocketServiceTest, the_stream_ends_once_the_service_and_its_loop_are_gone) {
  auto service = started_service();
  auto renderer = connect_renderer();
  service->stop_server();
  EXPECT_TRUE(renderer->sees_end());
  service.reset();
  EXPECT_TRUE(eventually([&] { return ui_.closed(); }));
  EXPECT_EQ(ui_.count(kDisconnected), 1u);
}

}  // namespace
}  // namespace native_core::api::services
