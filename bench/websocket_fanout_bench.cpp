// WebSocket fan-out of the server mode: 1,000 reading clients on loopback, records offered at a
// glasses-like pace and flat out. Reported: records delivered per second (summed over every
// client), the CPU the server's network thread used (1.0 is one core) and the clients the server
// dropped as behind.

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <dirent.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/thread_cpu.h"
#include "shared/ar_driver_utils/events.h"
#include "xr_stage/ar_server_plugins/server_websocket_handler.h"

namespace {

using namespace std::chrono_literals;
using xr_stage::ar_server_plugins::WebSocketPoseServer;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kClients = 1000;
// A 32-byte binary message: a 2-byte header and the record.
constexpr std::size_t kFrameBytes = 34;
constexpr std::size_t kReaderThreads = 4;

std::set<int> thread_ids() {
  std::set<int> ids;
  if (DIR* dir = ::opendir("/proc/self/task")) {
    while (const dirent* entry = ::readdir(dir)) {
      if (entry->d_name[0] != '.') ids.insert(std::stoi(entry->d_name));
    }
    ::closedir(dir);
  }
  return ids;
}

// User and system time of one thread, in seconds.
double thread_cpu_seconds(int tid) {
  return bench_support::cpu_seconds("/proc/self/task/" + std::to_string(tid) + "/stat");
}

// A raw WebSocket client: the upgrade request, then every byte after the response is counted.
int open_client(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  const std::string request =
      "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
      "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
  (void)::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  // The response, byte by byte so that no frame byte is taken with it.
  std::string response;
  timeval timeout{5, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  char c;
  while (!response.ends_with("\r\n\r\n") && ::recv(fd, &c, 1, 0) == 1) response += c;
  if (!response.starts_with("HTTP/1.1 101")) {
    ::close(fd);
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  return fd;
}

struct Readers {
  explicit Readers(const std::vector<int>& fds) {
    epoll = ::epoll_create1(0);
    for (const int fd : fds) {
      epoll_event event{};
      event.events = EPOLLIN;
      event.data.fd = fd;
      ::epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &event);
    }
    thread = std::jthread([this](std::stop_token stop) {
      std::vector<epoll_event> events(256);
      std::vector<char> buffer(1 << 16);
      while (!stop.stop_requested()) {
        const int n = ::epoll_wait(epoll, events.data(), static_cast<int>(events.size()), 50);
        for (int i = 0; i < n; ++i) {
          const int fd = events[static_cast<std::size_t>(i)].data.fd;
          for (;;) {
            const ssize_t got = ::recv(fd, buffer.data(), buffer.size(), 0);
            if (got > 0) {
              bytes += static_cast<std::size_t>(got);
              continue;
            }
            if (got == 0) ::epoll_ctl(epoll, EPOLL_CTL_DEL, fd, nullptr);
            break;
          }
        }
      }
    });
  }
  ~Readers() {
    thread.request_stop();
    thread.join();
    ::close(epoll);
  }
  int epoll = -1;
  std::atomic<std::size_t> bytes{0};
  std::jthread thread;
};

void raise_descriptor_limit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
  }
}

// Offers records every `period` (flat out when zero) for `duration`, with kClients readers.
void fan_out(benchmark::State& state, std::chrono::microseconds period, Clock::duration duration) {
  raise_descriptor_limit();
  const auto before = thread_ids();
  auto server = *WebSocketPoseServer::start({"127.0.0.1", 0});
  std::vector<int> network;
  for (const int id : thread_ids()) {
    if (!before.contains(id)) network.push_back(id);
  }
  std::vector<int> fds;
  for (std::size_t i = 0; i < kClients; ++i) {
    const int fd = open_client(server->port());
    if (fd >= 0) fds.push_back(fd);
  }
  while (server->client_count() < fds.size()) std::this_thread::sleep_for(1ms);
  const auto record = xr_stage::ar_server_plugins::pose_record(
      ar_driver_utils::fusion_event::UpdateImu{{0, 0, 0, 1}, std::nullopt});
  double cpu = 0, seconds = 0;
  std::size_t delivered = 0, offered = 0, remaining = 0;
  for (auto _ : state) {
    // Several readers, so that reading is not what holds the clients back.
    std::vector<std::unique_ptr<Readers>> readers;
    for (std::size_t r = 0; r < kReaderThreads; ++r) {
      std::vector<int> share;
      for (std::size_t i = r; i < fds.size(); i += kReaderThreads) share.push_back(fds[i]);
      readers.push_back(std::make_unique<Readers>(share));
    }
    const auto cpu_start = [&] {
      double sum = 0;
      for (const int id : network) sum += thread_cpu_seconds(id);
      return sum;
    }();
    const auto start = Clock::now();
    auto next = start;
    while (Clock::now() - start < duration) {
      server->offer(record);
      ++offered;
      if (period.count() > 0) {
        next += period;
        std::this_thread::sleep_until(next);
      }
    }
    std::this_thread::sleep_for(200ms);  // what is under way arrives
    seconds = std::chrono::duration<double>(Clock::now() - start).count();
    for (const int id : network) cpu += thread_cpu_seconds(id);
    cpu -= cpu_start;
    for (const auto& r : readers) delivered += r->bytes / kFrameBytes;
    remaining = server->client_count();
  }
  state.counters["clients"] = static_cast<double>(fds.size());
  state.counters["offered_per_s"] = static_cast<double>(offered) / seconds;
  state.counters["delivered_per_s"] = static_cast<double>(delivered) / seconds;
  state.counters["network_cpu"] = cpu / seconds;
  state.counters["dropped_clients"] = static_cast<double>(fds.size() - remaining);
  server.reset();
  for (const int fd : fds) ::close(fd);
}

// The glasses' pace: 250 records a second.
void BM_FanOutTo1000ClientsAt250Hz(benchmark::State& state) { fan_out(state, 4000us, 4s); }
BENCHMARK(BM_FanOutTo1000ClientsAt250Hz)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// As fast as the records can be offered.
void BM_FanOutTo1000ClientsFlatOut(benchmark::State& state) { fan_out(state, 0us, 3s); }
BENCHMARK(BM_FanOutTo1000ClientsFlatOut)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
