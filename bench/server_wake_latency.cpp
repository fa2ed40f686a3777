// The server mode as a whole process, on loopback: single OpenTrack datagrams go to its Remote
// source, and each is timed until the first changed record comes out of the udp sender or the
// WebSocket server. Prints the median and the 90th percentile of each mode. The udp mode is timed
// beside two plain UDP echoes in processes of their own, one datagram to each in turn, so all see
// the same machine: one in Python (what a user's own relay script would take) and one in C++ (the
// least any relay over loopback can take). `vs echo` is the relay's median over the Python echo's.
//
//   server_wake_latency [samples] [xr_stage program, to compare another build]

#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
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

// One way through: where its datagrams go and where its output is read.
struct Path {
  std::uint16_t source_port = 0;
  ReadRecord read;
};

// Sends until each path answers at all, then times `samples` single datagrams on each, the paths
// taking turns, each datagram after a pause of a few milliseconds so that the receiver is idle
// when it arrives. Figures come in the order of the paths; none when a path never answered.
std::optional<std::vector<Figures>> measure(int sender, const std::vector<Path>& paths,
                                            int samples) {
  std::vector<Record> last(paths.size());
  for (std::size_t p = 0; p < paths.size(); ++p) {
    const auto& read = paths[p].read;
    bool answering = false;
    for (int i = 0; i < 200 && !answering; ++i) {
      send_pose(sender, paths[p].source_port, 1.0 + i);
      if (auto r = read(std::chrono::milliseconds(50))) {
        last[p] = *r;
        answering = true;
      }
    }
    if (!answering) return std::nullopt;
    while (auto r = read(std::chrono::milliseconds(20))) last[p] = *r;
  }

  std::vector<std::vector<double>> times(paths.size());
  std::vector<Figures> figures(paths.size());
  for (int i = 0; i < samples; ++i) {
    for (std::size_t p = 0; p < paths.size(); ++p) {
      const auto& read = paths[p].read;
      std::this_thread::sleep_for(std::chrono::microseconds(2000 + (i * 397) % 2000));
      const double yaw = (i % 2 == 0) ? 30.0 : -30.0;
      const auto sent = Clock::now();
      send_pose(sender, paths[p].source_port, yaw);
      std::optional<double> took;
      while (Clock::now() - sent < kReplyLimit) {
        auto r = read(kReplyLimit);
        if (!r) break;
        if (r->bytes == last[p].bytes) continue;
        took = std::chrono::duration<double, std::milli>(r->arrived - sent).count();
        last[p] = *r;
        break;
      }
      if (took) {
        times[p].push_back(*took);
      } else {
        ++figures[p].lost;
      }
      while (auto r = read(std::chrono::milliseconds(0))) last[p] = *r;
    }
  }
  for (std::size_t p = 0; p < paths.size(); ++p) {
    if (times[p].empty()) return std::nullopt;
    figures[p].median_ms = percentile(times[p], 0.5);
    figures[p].p90_ms = percentile(times[p], 0.9);
  }
  return figures;
}

// What reads the next datagram that arrives on `receiver`.
ReadRecord datagram_reader(int receiver) {
  return [receiver](std::chrono::milliseconds limit) -> std::optional<Record> {
    if (!readable(receiver, limit)) return std::nullopt;
    Record r{std::vector<std::uint8_t>(256), {}};
    const ssize_t n = ::recv(receiver, r.bytes.data(), r.bytes.size(), 0);
    r.arrived = Clock::now();
    if (n <= 0) return std::nullopt;
    r.bytes.resize(static_cast<std::size_t>(n));
    return r;
  };
}

// Sends every datagram arriving on one port on to another unchanged.
constexpr const char* kPythonEcho = R"(import socket, sys
into = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
into.bind(("127.0.0.1", int(sys.argv[1])))
out = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
target = ("127.0.0.1", int(sys.argv[2]))
print("echo ready", flush=True)
while True:
    out.sendto(into.recv(256), target)
)";

// A process that sends every datagram arriving on `listening` on to `target_port` unchanged. It
// ends with the benchmark.
pid_t start_echo(int listening, std::uint16_t target_port) {
  const pid_t child = ::fork();
  if (child != 0) return child;
  (void)::prctl(PR_SET_PDEATHSIG, SIGKILL);
  const int out = ::socket(AF_INET, SOCK_DGRAM, 0);
  const sockaddr_in to = loopback(target_port);
  std::array<std::uint8_t, 256> bytes{};
  for (;;) {
    const ssize_t n = ::recv(listening, bytes.data(), bytes.size(), 0);
    if (n < 0 && errno != EINTR) ::_exit(1);
    if (n > 0) {
      (void)::sendto(out, bytes.data(), static_cast<std::size_t>(n), 0,
                     reinterpret_cast<const sockaddr*>(&to), sizeof to);
    }
  }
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

// The udp mode and the echoes beside it, in this order.
std::optional<std::vector<Figures>> run_udp(const test_support::Sandbox& box, int sender,
                                            int samples) {
  std::uint16_t out_port = 0;
  const int receiver = test_support::bound_loopback_socket(SOCK_DGRAM, out_port);
  const std::uint16_t source_port = test_support::free_loopback_port(SOCK_DGRAM);
  std::uint16_t python_out_port = 0;
  const int python_receiver = test_support::bound_loopback_socket(SOCK_DGRAM, python_out_port);
  const std::uint16_t python_port = test_support::free_loopback_port(SOCK_DGRAM);
  std::uint16_t echo_port = 0;
  std::uint16_t echo_out_port = 0;
  const int echo_in = test_support::bound_loopback_socket(SOCK_DGRAM, echo_port);
  const int echo_receiver = test_support::bound_loopback_socket(SOCK_DGRAM, echo_out_port);
  const pid_t echo = start_echo(echo_in, echo_out_port);
  ChildProcess python("/usr/bin/python3", {"-c", kPythonEcho, std::to_string(python_port),
                                           std::to_string(python_out_port)});
  ChildProcess server(program, server_args(source_port, "udp", out_port), box.env);
  std::optional<std::vector<Figures>> figures;
  if (server.started() && python.started() &&
      python.wait_for_output("echo ready", std::chrono::seconds(10)) &&
      server.wait_for_output("Running ArServer: Udp", std::chrono::seconds(10))) {
    figures = measure(sender,
                      {{source_port, datagram_reader(receiver)},
                       {python_port, datagram_reader(python_receiver)},
                       {echo_port, datagram_reader(echo_receiver)}},
                      samples);
  }
  server.signal(SIGINT);
  (void)server.wait(std::chrono::seconds(5));
  python.signal(SIGKILL);
  (void)python.wait(std::chrono::seconds(5));
  ::kill(echo, SIGKILL);
  (void)::waitpid(echo, nullptr, 0);
  for (int fd : {receiver, python_receiver, echo_in, echo_receiver}) ::close(fd);
  return figures;
}

std::optional<std::vector<Figures>> run_web_socket(const test_support::Sandbox& box, int sender,
                                                   int samples) {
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
  auto figures = measure(sender, {{source_port, read}}, samples);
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
    std::vector<const char*> names;  // of each path the mode times
    std::optional<std::vector<Figures>> (*run)(const test_support::Sandbox&, int, int);
  };
  const Mode modes[] = {{{"udp", "python echo", "c++ echo"}, run_udp},
                        {{"web-socket"}, run_web_socket}};
  int status = 0;
  std::printf("%-12s %10s %10s %6s %10s  (%d single datagrams each)\n", "mode", "median ms",
              "p90 ms", "lost", "vs echo", samples);
  for (const auto& mode : modes) {
    const auto figures = mode.run(box, sender, samples);
    if (!figures) {
      std::printf("%-12s no records came out\n", mode.names[0]);
      status = 1;
      continue;
    }
    for (std::size_t p = 0; p < figures->size(); ++p) {
      const Figures& f = (*figures)[p];
      std::printf("%-12s %10.3f %10.3f %6zu", mode.names[p], f.median_ms, f.p90_ms, f.lost);
      // The relay over the Python echo.
      if (p == 0 && figures->size() > 1) {
        std::printf(" %10.2f", f.median_ms / (*figures)[1].median_ms);
      }
      std::printf("\n");
    }
    std::fflush(stdout);
  }
  ::close(sender);
  return status;
}
