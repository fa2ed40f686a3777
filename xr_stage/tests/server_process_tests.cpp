// xr_stage in each server mode as a process. The head pose comes from the remote source, fed
// with OpenTrack datagrams by the test, and leaves through the mode's channel to a test client
// on loopback: a UDP receiver, a TCP receiver, WebSocket clients, the X pointer, the UI link.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include "shared/test_support/child_process.h"
#include "shared/test_support/facility.h"
#include "shared/test_support/loopback_ports.h"
#include "shared/test_support/xvfb_server.h"
#include "xr_stage/testing/ui_test_server.h"

// Last: Xlib's macros would clash with the test framework's names.
#include <X11/Xlib.h>

namespace xr_stage {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::ChildProcess;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr const char* kProgram = XR_STAGE_BINARY;

// ---- loopback helpers ----

using test_support::bound_loopback_socket;
using test_support::free_loopback_port;

// Up to `size` bytes of one datagram or stream read, or none within the timeout.
std::optional<std::string> receive(int fd, std::size_t size, std::chrono::milliseconds timeout) {
  pollfd p{fd, POLLIN, 0};
  if (::poll(&p, 1, static_cast<int>(timeout.count())) != 1) return std::nullopt;
  std::string bytes(size, '\0');
  const ssize_t n = ::recv(fd, bytes.data(), size, 0);
  if (n <= 0) return std::nullopt;
  bytes.resize(static_cast<std::size_t>(n));
  return bytes;
}

template <class T>
T little_endian_at(const std::string& bytes, std::size_t offset) {
  T value{};
  std::memcpy(&value, bytes.data() + offset, sizeof value);  // x86-64 is little-endian
  return value;
}

// The head pose as OpenTrack sends it: centimetres and degrees, yaw turned left negative.
struct OpenTrackPose {
  double x = 0, y = 0, z = 0, yaw = 0, pitch = 0, roll = 0;
};

// Sends the current pose to the remote source every 5 ms, as a head tracker does.
class PoseFeeder {
 public:
  PoseFeeder() {
    std::uint16_t unused = 0;
    fd_ = bound_loopback_socket(SOCK_DGRAM, unused);
    port_ = free_loopback_port(SOCK_DGRAM);
    thread_ = std::jthread([this](std::stop_token stop) {
      sockaddr_in target{};
      target.sin_family = AF_INET;
      target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      target.sin_port = htons(port_);
      while (!stop.stop_requested()) {
        const OpenTrackPose p = pose();
        const std::array<double, 6> values{p.x, p.y, p.z, p.yaw, p.pitch, p.roll};
        ::sendto(fd_, values.data(), sizeof values, 0, reinterpret_cast<sockaddr*>(&target),
                 sizeof target);
        std::this_thread::sleep_for(5ms);
      }
    });
  }
  ~PoseFeeder() {
    thread_.request_stop();
    thread_.join();
    ::close(fd_);
  }
  void set(OpenTrackPose pose) {
    std::lock_guard lock(mutex_);
    pose_ = pose;
  }
  /// The --ar-device-type value that makes xr_stage listen for these datagrams.
  std::string device() const { return R"({"Remote":"127.0.0.1:)" + std::to_string(port_) + "\"}"; }
  std::uint16_t port() const { return port_; }

 private:
  OpenTrackPose pose() {
    std::lock_guard lock(mutex_);
    return pose_;
  }
  int fd_ = -1;
  std::uint16_t port_ = 0;
  std::mutex mutex_;
  OpenTrackPose pose_{-10, -20, 30, -30, 0, 0};
  std::jthread thread_;
};

// sin and cos of 15 degrees: the quaternion of a 30 degree turn to the left.
constexpr float kSin15 = 0.25881904f;
constexpr float kCos15 = 0.96592583f;

class ServerProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::signal(SIGPIPE, SIG_IGN);
    auto box =
        test_support::make_sandbox("orvelxr-server-process-" + std::to_string(::getpid()) + "-" +
                                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
    dir_ = std::move(box.dir);
    env_ = std::move(box.env);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::unique_ptr<ChildProcess> start(std::vector<std::string> args, bool piped_input = false) {
    args.insert(args.begin(), {"--ar-device-type", feeder_.device()});
    auto p = std::make_unique<ChildProcess>(kProgram, args, env_, piped_input);
    EXPECT_TRUE(p->started());
    return p;
  }
  // The "web-socket" mode on `port`, once it listens; none when it does not.
  std::unique_ptr<ChildProcess> start_web_socket(std::uint16_t port) {
    auto p = start({"web-socket", "--port", std::to_string(port)});
    if (p->wait_for_output("WebSocket server listening on 127.0.0.1:" + std::to_string(port),
                           10s)) {
      return p;
    }
    ADD_FAILURE() << p->out();
    return nullptr;
  }
  // SIGTERM ends every server mode in order, with status 0.
  static void stop(ChildProcess& p) {
    p.signal(SIGTERM);
    EXPECT_EQ(p.wait(2s), std::optional<int>(0)) << p.out() << p.err();
  }

  fs::path dir_;
  std::map<std::string, std::string> env_;
  PoseFeeder feeder_;
};

// The six values of an OpenTrack datagram.
std::array<double, 6> opentrack_values(const std::string& datagram) {
  std::array<double, 6> v{};
  for (std::size_t i = 0; i < 6; ++i) v[i] = little_endian_at<double>(datagram, i * 8);
  return v;
}

// Datagrams until one carries `yaw` (within 0.05 degree) or the time is up; the last one read.
std::optional<std::array<double, 6>> opentrack_until_yaw(int fd, double yaw,
                                                         std::chrono::milliseconds timeout) {
  std::optional<std::array<double, 6>> last;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    const auto datagram = receive(fd, 1024, 100ms);
    if (!datagram) continue;
    EXPECT_EQ(datagram->size(), 48u);
    if (datagram->size() != 48u) return std::nullopt;
    last = opentrack_values(*datagram);
    if (std::fabs((*last)[3] - yaw) < 0.05) return last;
  }
  return last;
}

TEST_F(ServerProcessTest, udp_sends_the_head_pose_as_opentrack_datagrams) {
  std::uint16_t port = 0;
  const int receiver = bound_loopback_socket(SOCK_DGRAM, port);
  ASSERT_GE(receiver, 0);
  auto p = start({"udp", "--host", "127.0.0.1", "--port", std::to_string(port)});
  const auto values = opentrack_until_yaw(receiver, -30.0, 10s);
  ASSERT_TRUE(values) << p->out();
  EXPECT_NEAR((*values)[0], -10.0, 1e-3);
  EXPECT_NEAR((*values)[1], -20.0, 1e-3);
  EXPECT_NEAR((*values)[2], 30.0, 1e-3);
  EXPECT_NEAR((*values)[3], -30.0, 0.05);
  EXPECT_NEAR((*values)[4], 0.0, 0.05);
  EXPECT_NEAR((*values)[5], 0.0, 0.05);
  EXPECT_TRUE(p->wait_for_output(
      "OpenTrack UDP initialized, target: 127.0.0.1:" + std::to_string(port), 2s))
      << p->out();
  stop(*p);
  EXPECT_THAT(p->out(), Not(HasSubstr("the Remote source listens on")));
  ::close(receiver);
}

TEST_F(ServerProcessTest, udp_aimed_at_the_remote_source_warns_that_it_feeds_itself) {
  auto p = start({"udp", "--host", "127.0.0.1", "--port", std::to_string(feeder_.port())});
  EXPECT_TRUE(p->wait_for_output("Running ArServer: Udp", 10s)) << p->out();
  stop(*p);
  EXPECT_THAT(p->out(), HasSubstr("WARN [xr_stage::ar_server] the udp target 127.0.0.1:" +
                                  std::to_string(feeder_.port()) +
                                  " is the address the Remote source listens on (127.0.0.1:" +
                                  std::to_string(feeder_.port()) + ")"));
}

TEST_F(ServerProcessTest, typed_commands_reach_the_glasses) {
  std::uint16_t port = 0;
  const int receiver = bound_loopback_socket(SOCK_DGRAM, port);
  auto p = start({"udp", "--port", std::to_string(port)}, true);
  ASSERT_TRUE(p->wait_for_output("Starting CLI command listener\n", 10s)) << p->out();
  ASSERT_TRUE(opentrack_until_yaw(receiver, -30.0, 10s)) << p->out();

  ASSERT_TRUE(p->write_input("help\nR\n\n  r  \n"));
  ASSERT_TRUE(p->wait_for_output("Sending fusion command: Recenter", 5s)) << p->out();
  EXPECT_THAT(p->out(), HasSubstr("Available commands: r, rp, c, help\n"));
  EXPECT_THAT(p->out(), HasSubstr("Unknown command: R\n"));
  EXPECT_THAT(p->out(), HasSubstr("Unknown command: \n"));
  EXPECT_THAT(p->out(), HasSubstr("Received CLI command: Recenter\n"));
  // The prompt runs on only into the listener's own answers, never into a log line.
  {
    std::istringstream lines(p->out());
    for (std::string line; std::getline(lines, line);) {
      if (!line.starts_with("> ")) continue;
      while (line.starts_with("> ")) line.erase(0, 2);
      EXPECT_TRUE(line.empty() || line.starts_with("Unknown command: ") ||
                  line.starts_with("Available commands: "))
          << line;
    }
  }
  // Recentred: the same head pose now reads as straight ahead.
  const auto recentred = opentrack_until_yaw(receiver, 0.0, 10s);
  ASSERT_TRUE(recentred);
  EXPECT_NEAR((*recentred)[3], 0.0, 0.05);

  ASSERT_TRUE(p->write_input("rp\nc\n"));
  ASSERT_TRUE(p->wait_for_output("Received CLI command: Calibrate", 5s)) << p->out();
  EXPECT_THAT(p->out(), HasSubstr("Received CLI command: ResetPose\n"));
  EXPECT_TRUE(p->wait_for_output("Sending fusion command: StartCalibration", 5s)) << p->out();
  // The end of the input ends the listener, not the server.
  p->close_input();
  std::this_thread::sleep_for(200ms);
  EXPECT_TRUE(receive(receiver, 1024, 1s).has_value());
  stop(*p);
  ::close(receiver);
}

TEST_F(ServerProcessTest, monado_writes_376_byte_packets_to_its_tcp_peer) {
  std::uint16_t port = 0;
  const int listener = bound_loopback_socket(SOCK_STREAM, port);
  ASSERT_EQ(::listen(listener, 1), 0);
  auto p = start({"monado", "--port", std::to_string(port)});
  pollfd waiting{listener, POLLIN, 0};
  ASSERT_EQ(::poll(&waiting, 1, 10000), 1) << p->out();
  const int peer = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  ASSERT_GE(peer, 0);

  // Packets one after another on the stream; read whole ones until the pose has settled.
  std::string stream;
  std::string packet;
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < deadline) {
    if (auto bytes = receive(peer, 4096, 100ms)) stream += *bytes;
    while (stream.size() >= 376) {
      packet = stream.substr(0, 376);
      stream.erase(0, 376);
    }
    if (packet.size() == 376 && std::fabs(little_endian_at<float>(packet, 108) - kSin15) < 1e-4f) {
      break;
    }
  }
  ASSERT_EQ(packet.size(), 376u) << p->out();
  EXPECT_EQ(packet.substr(0, 8), std::string("mndrmt3\0", 8));
  EXPECT_EQ(packet.substr(8, 96), std::string(96, '\0'));
  EXPECT_NEAR(little_endian_at<float>(packet, 104), 0.0f, 1e-4f);
  EXPECT_NEAR(little_endian_at<float>(packet, 108), kSin15, 1e-4f);
  EXPECT_NEAR(little_endian_at<float>(packet, 112), 0.0f, 1e-4f);
  EXPECT_NEAR(little_endian_at<float>(packet, 116), kCos15, 1e-4f);
  EXPECT_NEAR(little_endian_at<float>(packet, 120), 0.1f, 1e-5f);
  EXPECT_NEAR(little_endian_at<float>(packet, 124), 0.2f, 1e-5f);
  EXPECT_NEAR(little_endian_at<float>(packet, 128), 0.3f, 1e-5f);
  EXPECT_EQ(packet.substr(132), std::string(244, '\0'));
  EXPECT_TRUE(
      p->wait_for_output("Monado initialized, target: 127.0.0.1:" + std::to_string(port), 2s))
      << p->out();
  stop(*p);
  ::close(peer);
  ::close(listener);
}

TEST_F(ServerProcessTest, web_socket_clients_each_receive_the_head_orientation) {
  namespace asio = boost::asio;
  namespace websocket = boost::beast::websocket;
  const std::uint16_t port = free_loopback_port(SOCK_STREAM);
  auto p = start_web_socket(port);
  ASSERT_TRUE(p);

  asio::io_context io;
  const asio::ip::tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), port);
  std::vector<std::unique_ptr<websocket::stream<asio::ip::tcp::socket>>> clients;
  for (int i = 0; i < 2; ++i) {
    auto ws = std::make_unique<websocket::stream<asio::ip::tcp::socket>>(io);
    ws->next_layer().connect(endpoint);
    ws->handshake("127.0.0.1", "/");
    clients.push_back(std::move(ws));
  }
  for (auto& ws : clients) {
    // Each client sees records until the smoothed pose has reached the head's.
    std::string record;
    for (int i = 0; i < 2000; ++i) {
      boost::beast::flat_buffer buffer;
      ws->read(buffer);
      EXPECT_TRUE(ws->got_binary());
      record = boost::beast::buffers_to_string(buffer.data());
      ASSERT_EQ(record.size(), 32u);
      if (std::fabs(little_endian_at<double>(record, 8) - kSin15) < 1e-4) break;
    }
    EXPECT_NEAR(little_endian_at<double>(record, 0), 0.0, 1e-4);
    EXPECT_NEAR(little_endian_at<double>(record, 8), kSin15, 1e-4);
    EXPECT_NEAR(little_endian_at<double>(record, 16), 0.0, 1e-4);
    EXPECT_NEAR(little_endian_at<double>(record, 24), kCos15, 1e-4);
  }
  EXPECT_TRUE(p->wait_for_output("WebSocket client 1 connected from Some(127.0.0.1:", 2s))
      << p->out();
  // A client that leaves is dropped at a later send; the other keeps receiving.
  clients[0].reset();
  EXPECT_TRUE(p->wait_for_output("WebSocket client 0 disconnected", 5s)) << p->out();
  boost::beast::flat_buffer buffer;
  clients[1]->read(buffer);
  EXPECT_EQ(buffer.size(), 32u);
  stop(*p);
}

TEST_F(ServerProcessTest, at_its_descriptor_limit_the_server_still_serves_a_browser_client) {
  namespace asio = boost::asio;
  namespace websocket = boost::beast::websocket;
  rlimit limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
  if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < 1400) {
    GTEST_SKIP() << "this test process may not open 1,100 connections";
  }
  limit.rlim_cur = limit.rlim_max;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
  const std::uint16_t port = free_loopback_port(SOCK_STREAM);
  ChildProcess p("/usr/bin/prlimit",
                 {"--nofile=1024:1024", kProgram, "--ar-device-type", feeder_.device(),
                  "web-socket", "--port", std::to_string(port)},
                 env_);
  ASSERT_TRUE(
      p.wait_for_output("WebSocket server listening on 127.0.0.1:" + std::to_string(port), 10s))
      << p.out() << p.err();

  asio::io_context io;
  const asio::ip::tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), port);
  // More clients than such a process can hold, each past its handshake and never reading.
  std::vector<std::unique_ptr<websocket::stream<asio::ip::tcp::socket>>> silent;
  for (int i = 0; i < 1100; ++i) {
    auto ws = std::make_unique<websocket::stream<asio::ip::tcp::socket>>(io);
    ws->next_layer().connect(endpoint);
    ws->handshake("127.0.0.1", "/");
    silent.push_back(std::move(ws));
  }
  for (int attempt = 0; attempt < 3; ++attempt) {
    websocket::stream<asio::ip::tcp::socket> page(io);
    page.next_layer().connect(endpoint);
    page.set_option(websocket::stream_base::decorator([](websocket::request_type& request) {
      request.set(boost::beast::http::field::origin, "http://127.0.0.1:8000");
    }));
    ASSERT_NO_THROW(page.handshake("127.0.0.1:" + std::to_string(port), "/")) << attempt;
    boost::beast::flat_buffer buffer;
    page.read(buffer);
    EXPECT_EQ(buffer.size(), 32u);
  }
  stop(p);
}

TEST_F(ServerProcessTest, a_reader_of_standard_output_that_goes_away_does_not_end_the_server) {
  namespace asio = boost::asio;
  namespace websocket = boost::beast::websocket;
  const std::uint16_t port = free_loopback_port(SOCK_STREAM);
  auto p = start_web_socket(port);
  ASSERT_TRUE(p);
  p->close_output();
  // The client's arrival is logged: a line for a reader that is gone.
  asio::io_context io;
  websocket::stream<asio::ip::tcp::socket> ws(io);
  ws.next_layer().connect(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
  ws.handshake("127.0.0.1", "/");
  for (int i = 0; i < 50; ++i) {
    boost::beast::flat_buffer buffer;
    ws.read(buffer);
    ASSERT_EQ(buffer.size(), 32u);
  }
  EXPECT_EQ(p->wait(100ms), std::nullopt);
  stop(*p);
}

TEST_F(ServerProcessTest, mouse_turns_head_motion_into_pointer_motion) {
  auto xvfb = test_support::XvfbServer::start("1920x1080x24");
  if (!xvfb) ORVELXR_FACILITY_SKIP() << "Xvfb is not available";
  test_support::DisplayEnvironment display_environment(*xvfb);
  env_["ORVELXR_PLATFORM"] = "";
  env_["DISPLAY"] = xvfb->display();
  Display* display = XOpenDisplay(xvfb->display().c_str());
  ASSERT_NE(display, nullptr);
  XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, 960, 540);
  XSync(display, False);
  const auto pointer = [&] {
    Window root = 0, child = 0;
    int x = 0, y = 0, wx = 0, wy = 0;
    unsigned int mask = 0;
    XQueryPointer(display, DefaultRootWindow(display), &root, &child, &x, &y, &wx, &wy, &mask);
    return std::pair{x, y};
  };

  // Ten degrees to the left first, so that the reference is not the identity of a paused head.
  feeder_.set({0, 0, 0, -10, 0, 0});
  auto p = start({"mouse", "--sensitivity", "1000"});
  ASSERT_TRUE(p->wait_for_output("Glasses local state: ", 10s)) << p->out();
  // Poses flow from the frame after the glasses state is in; the pointer comes to rest.
  std::this_thread::sleep_for(300ms);
  std::pair<int, int> settled{-1, -1};
  for (int i = 0; i < 100 && settled != pointer(); ++i) {
    settled = pointer();
    std::this_thread::sleep_for(100ms);
  }
  // Five degrees further left: 0.0873 rad at 1000 units per radian moves 87 units left.
  feeder_.set({0, 0, 0, -15, 0, 0});
  std::pair<int, int> moved = pointer();
  for (int i = 0; i < 100 && std::abs(moved.first - (settled.first - 87)) > 2; ++i) {
    std::this_thread::sleep_for(50ms);
    moved = pointer();
  }
  EXPECT_NEAR(moved.first, settled.first - 87, 2) << p->out();
  EXPECT_NEAR(moved.second, settled.second, 1);
  stop(*p);
  XCloseDisplay(display);
}

TEST_F(ServerProcessTest, mouse_without_an_input_injector_fails_to_start) {
  env_["ORVELXR_PLATFORM"] = "";  // the real injector, and no display to make it with
  auto p = start({"mouse"});
  EXPECT_EQ(p->wait(10s), std::optional<int>(1)) << p->out();
  EXPECT_THAT(p->out(),
              HasSubstr("Failed to create the input injector: cannot open the X display"));

  // With the fake platform the mode runs.
  env_["ORVELXR_PLATFORM"] = "fake";
  auto fake = start({"mouse"});
  ASSERT_TRUE(
      fake->wait_for_output("Running ArServer: Mouse { sensitivity: 2000.0, use_hid_driver: "
                            "false, invert: false }",
                            10s))
      << fake->out();
  std::this_thread::sleep_for(300ms);
  EXPECT_THAT(fake->out(), Not(HasSubstr("Failed to create the input injector")));
  stop(*fake);
}

TEST_F(ServerProcessTest, a_host_that_is_no_address_ends_start_up_with_an_error) {
  for (const char* mode : {"udp", "monado", "web-socket"}) {
    auto p = start({mode, "--host", "localhost"});
    EXPECT_EQ(p->wait(10s), std::optional<int>(1)) << mode << p->out();
    EXPECT_THAT(p->out(), HasSubstr("Invalid host address")) << mode;
  }
}

TEST_F(ServerProcessTest, the_ui_link_carries_glasses_events_and_requests) {
  testing::UiTestServer server;
  server.listen();
  env_["XDG_RUNTIME_DIR"] = fs::path(server.path()).parent_path().string();
  std::uint16_t port = 0;
  const int receiver = bound_loopback_socket(SOCK_DGRAM, port);
  auto p = start({"--connect-ui", "udp", "--port", std::to_string(port)}, true);
  // The first attempt comes 2 s after the start.
  ASSERT_TRUE(server.accept(10s)) << p->out();
  bool connected_seen = false;
  for (int i = 0; i < 50 && !connected_seen; ++i) {
    for (const auto& line : server.read_lines(1, 200ms)) {
      EXPECT_THAT(line, Not(HasSubstr("UpdateImu")));
      connected_seen =
          connected_seen || line == "{\"GlassesFusionEvent\":{\"GlassConnected\":\"Remote\"}}\n";
    }
  }
  EXPECT_TRUE(connected_seen);
  // Poses still go out; standard input is not read with the link.
  EXPECT_TRUE(opentrack_until_yaw(receiver, -30.0, 10s));
  EXPECT_THAT(p->out(), Not(HasSubstr("Starting CLI command listener")));

  server.write("\"Ping\"\n{\"bogus\":1}\n\"SyncGlassesSettings\"\n");
  std::vector<std::string> answers;
  for (int i = 0; i < 50 && answers.size() < 2; ++i) {
    for (auto& line : server.read_lines(1, 100ms)) {
      if (!line.starts_with("{\"GlassesFusionEvent\"")) answers.push_back(line);
    }
  }
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[0], "\"Pong\"\n");
  EXPECT_THAT(
      answers[1],
      ::testing::StartsWith(
          "{\"GlassesSettingsChanged\":{\"camera_fov\":25.0,\"glass_state\":{\"name\":\"Remote\""));
  server.write("\"Exit\"\n");
  EXPECT_EQ(p->wait(5s), std::optional<int>(0)) << p->out();
  EXPECT_THAT(p->out(), HasSubstr("Got invalid message"));
  ::close(receiver);
}

TEST_F(ServerProcessTest, a_flood_of_settings_from_the_ui_never_stops_the_poses) {
  testing::UiTestServer server;
  server.listen();
  env_["XDG_RUNTIME_DIR"] = fs::path(server.path()).parent_path().string();
  std::uint16_t port = 0;
  const int receiver = bound_loopback_socket(SOCK_DGRAM, port);
  auto p = start({"--connect-ui", "udp", "--port", std::to_string(port)});
  ASSERT_TRUE(server.accept(10s)) << p->out();
  ASSERT_TRUE(opentrack_until_yaw(receiver, -30.0, 10s));
  // The glasses state as the renderer reports it becomes the update the UI floods it with.
  server.write("\"SyncGlassesSettings\"\n");
  std::string update;
  for (int i = 0; i < 50 && update.empty(); ++i) {
    for (auto& line : server.read_lines(1, 100ms)) {
      if (line.starts_with("{\"GlassesSettingsChanged\":")) {
        update = "{\"UpdateGlassesSettings\":" + line.substr(26);
      }
    }
  }
  ASSERT_FALSE(update.empty());
  std::string flood;
  for (int i = 0; i < 200; ++i) flood += update;

  // Three seconds of as many updates as the renderer takes: the poses keep coming, second by
  // second.
  std::size_t written = 0;
  for (int second = 0; second < 3; ++second) {
    std::size_t poses = 0;
    const auto end = std::chrono::steady_clock::now() + 1s;
    while (std::chrono::steady_clock::now() < end) {
      written += server.try_write(flood.substr(written % flood.size()));
      char datagram[64];
      while (::recv(receiver, datagram, sizeof datagram, MSG_DONTWAIT) > 0) ++poses;
      (void)server.read_lines(1, 1ms);  // the renderer's own lines, not looked at
    }
    EXPECT_GT(poses, 50u) << "second " << second;
  }
  EXPECT_GT(written / update.size(), 1000u);
  // Whatever is still queued, a Ping is answered in bounded time.
  server.write("\n\"Ping\"\n");
  bool pong = false;
  for (int i = 0; i < 100 && !pong; ++i) {
    for (auto& line : server.read_lines(1, 100ms)) pong = pong || line == "\"Pong\"\n";
  }
  EXPECT_TRUE(pong);
  stop(*p);
  ::close(receiver);
}

// The virtual device stands for glasses in the AR space only: the server mode still asks for
// glasses on USB and, finding none, ends at once with a failure.
TEST_F(ServerProcessTest, with_the_virtual_device_the_server_modes_need_glasses) {
  for (const char* mode : {"udp", "monado", "web-socket", "mouse", "osd-controls"}) {
    ChildProcess p(kProgram, {"--ar-device-type", "\"Virtual\"", mode}, env_);
    EXPECT_EQ(p.wait(10s), std::optional<int>(1)) << mode;
    EXPECT_EQ(p.out(),
              "Starting XrStage with AR device type: Some(Virtual)\nNo glasses connected\n")
        << mode;
  }
}

}  // namespace
}  // namespace xr_stage
