// The server mode as a whole process, on loopback: single OpenTrack datagrams go to its Remote
// source, and each is timed until the first changed record comes out of the udp sender or the
// WebSocket server. Prints the median and the 90th percentile of each mode.
//
//   server_wake_latency [samples] [xr_stage program, to compare another build]

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio.hpp>
#include <boost/beast.hpp>

#include "shared/common_kox/channel.h"
#include "shared/test_support/child_process.h"
#include "shared/test_support/loopback_ports.h"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
using Clock = std::chrono::steady_clock;
// What came out, and when it was read off the socket.
struct Record {
  std::vector<std::uint8_t> bytes;
  Clock::time_point arrived;
};
using test_support::ChildProcess;

constexpr auto kReplyLimit = std::chrono::milliseconds(500);

sockaddr_in loopback(std::uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  return a;
}

// Six little-endian doubles: position in centimetres, then yaw, pitch and roll in degrees.
void send_pose(int socket, std::uint16_t port, double yaw) {
  const std::array<double, 6> values{0.0, 0.0, 0.0, yaw, 0.0, 0.0};
  std::array<std::uint8_t, 48> bytes{};
  std::memcpy(bytes.data(), values.data(), bytes.size());
  const sockaddr_in to = loopback(port);
  (void)::sendto(socket, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to),
                 sizeof to);
}

bool readable(int fd, std::chrono::milliseconds limit) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, static_cast<int>(limit.count())) > 0;
}

// Where the server's output is read: the next record, none when nothing came in time.
using ReadRecord = std::function<std::optional<Record>(std::chrono::milliseconds)>;

struct Figures {
  double median_ms = 0;
  double p90_ms = 0;
  std::size_t lost = 0;
};

double percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  const auto index = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
  return values[index];
}

// Sends until the server answers at all, then times `samples` single datagrams, each after a
// pause of a few milliseconds so that the server is idle when it arrives.
std::optional<Figures> measure(int sender, std::uint16_t source_port, const ReadRecord& read,
                               int samples) {
  Record last;
  bool answering = false;
  for (int i = 0; i < 200 && !answering; ++i) {
    send_pose(sender, source_port, 1.0 + i);
    if (auto r = read(std::chrono::milliseconds(50))) {
      last = *r;
      answering = true;
    }
  }
  if (!answering) return std::nullopt;
  while (auto r = read(std::chrono::milliseconds(20))) last = *r;

  std::vector<double> times;
  Figures figures;
  for (int i = 0; i < samples; ++i) {
    std::this_thread::sleep_for(std::chrono::microseconds(2000 + (i * 397) % 2000));
    const double yaw = (i % 2 == 0) ? 30.0 : -30.0;
    const auto sent = Clock::now();
    send_pose(sender, source_port, yaw);
    std::optional<double> took;
    while (Clock::now() - sent < kReplyLimit) {
      auto r = read(kReplyLimit);
      if (!r) break;
      if (r->bytes == last.bytes) continue;
      took = std::chrono::duration<double, std::milli>(r->arrived - sent).count();
      last = *r;
      break;
    }
    if (took) {
      times.push_back(*took);
    } else {
      ++figures.lost;
    }
    while (auto r = read(std::chrono::milliseconds(0))) last = *r;
  }
  if (times.empty()) return std::nullopt;
  figures.median_ms = percentile(times, 0.5);
  figures.p90_ms = percentile(times, 0.9);
  return figures;
}

std::vector<std::string> server_args(std::uint16_t source_port, const std::string& mode,
                                     std::uint16_t out_port) {
  return {"--ar-device-type",
          R"({"Remote":"127.0.0.1:)" + std::to_string(source_port) + "\"}",
          mode,
          "--host",
          "127.0.0.1",
          "--port",
          std::to_string(out_port)};
}

std::string program = ORVELXR_XR_STAGE;

std::optional<Figures> run_udp(const test_support::Sandbox& box, int sender, int samples) {
  std::uint16_t out_port = 0;
  const int receiver = test_support::bound_loopback_socket(SOCK_DGRAM, out_port);
  const std::uint16_t source_port = test_support::free_loopback_port(SOCK_DGRAM);
  ChildProcess server(program, server_args(source_port, "udp", out_port), box.env);
  if (!server.started() ||
      !server.wait_for_output("Running ArServer: Udp", std::chrono::seconds(10)))
    return std::nullopt;
  const ReadRecord read = [&](std::chrono::milliseconds limit) -> std::optional<Record> {
    if (!readable(receiver, limit)) return std::nullopt;
    Record r{std::vector<std::uint8_t>(256), {}};
    const ssize_t n = ::recv(receiver, r.bytes.data(), r.bytes.size(), 0);
    r.arrived = Clock::now();
    if (n <= 0) return std::nullopt;
    r.bytes.resize(static_cast<std::size_t>(n));
    return r;
  };
  auto figures = measure(sender, source_port, read, samples);
  server.signal(SIGINT);
  (void)server.wait(std::chrono::seconds(5));
  ::close(receiver);
  return figures;
}

std::optional<Figures> run_web_socket(const test_support::Sandbox& box, int sender, int samples) {
  const std::uint16_t out_port = test_support::free_loopback_port(SOCK_STREAM);
  const std::uint16_t source_port = test_support::free_loopback_port(SOCK_DGRAM);
  ChildProcess server(ORVELXR_XR_STAGE, server_args(source_port, "web-socket", out_port), box.env);
  if (!server.started() ||
      !server.wait_for_output("WebSocket server listening", std::chrono::seconds(10)))
    return std::nullopt;
  asio::io_context io;
  beast::websocket::stream<asio::ip::tcp::socket> ws(io);
  beast::error_code ec;
  beast::get_lowest_layer(ws).connect(
      asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), out_port), ec);
  if (!ec) ws.handshake("127.0.0.1", "/", ec);
  if (ec) return std::nullopt;
  beast::get_lowest_layer(ws).set_option(asio::ip::tcp::no_delay(true));
  // Frames are read as they come by a thread of their own: the stream buffers what one read
  // of the socket brought beyond a frame, which a wait on the socket would not see.
  auto [frames_in, frames] = common_kox::make_channel<Record>(0);
  std::jthread reader([&ws, frames_in = std::move(frames_in)] {
    beast::flat_buffer buffer;
    for (;;) {
      beast::error_code read_error;
      ws.read(buffer, read_error);
      if (read_error) return;
      const auto* bytes = static_cast<const std::uint8_t*>(buffer.data().data());
      (void)frames_in.send(Record{{bytes, bytes + buffer.size()}, Clock::now()});
      buffer.clear();
    }
  });
  const ReadRecord read = [&](std::chrono::milliseconds limit) -> std::optional<Record> {
    auto r = frames.receive_for(limit);
    if (!r) return std::nullopt;
    return std::move(*r);
  };
  auto figures = measure(sender, source_port, read, samples);
  server.signal(SIGINT);
  (void)server.wait(std::chrono::seconds(5));
  // Ends the reader's read, whether or not the server has closed its end yet.
  ::shutdown(beast::get_lowest_layer(ws).native_handle(), SHUT_RDWR);
  reader.join();
  return figures;
}

}  // namespace

int main(int argc, char** argv) {
  // Options meant for the other benchmarks (scripts/bench passes them to every program) are
  // left alone.
  int samples = 300;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.starts_with("-")) continue;
    if (std::isdigit(static_cast<unsigned char>(arg[0]))) {
      samples = std::max(10, std::atoi(arg.c_str()));
    } else {
      program = arg;
    }
  }
  auto box = test_support::make_sandbox("server_wake_latency");
  box.env["ORVELXR_LOG"] = "info";  // the start-up lines, nothing per pose
  const int sender = ::socket(AF_INET, SOCK_DGRAM, 0);
  struct Mode {
    const char* name;
    std::optional<Figures> (*run)(const test_support::Sandbox&, int, int);
  };
  const Mode modes[] = {{"udp", run_udp}, {"web-socket", run_web_socket}};
  int status = 0;
  std::printf("%-12s %10s %10s %6s  (%d single datagrams each)\n", "mode", "median ms", "p90 ms",
              "lost", samples);
  for (const auto& mode : modes) {
    const auto figures = mode.run(box, sender, samples);
    if (!figures) {
      std::printf("%-12s no records came out\n", mode.name);
      status = 1;
      continue;
    }
    std::printf("%-12s %10.3f %10.3f %6zu\n", mode.name, figures->median_ms, figures->p90_ms,
                figures->lost);
    std::fflush(stdout);
  }
  ::close(sender);
  return status;
}
