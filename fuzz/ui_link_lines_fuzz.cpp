// The UI link's line reader: a renderer connects to the UI's socket and writes the input, cut
// into writes of a size the first byte picks, then ends its side; the server must take every
// line it can read and end the connection without hanging.

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include "fuzz/fuzz_input.h"
#include "native_core/api/services/socket_service.h"

namespace {

namespace services = native_core::api::services;

struct Server;
Server& server();

// One server for the whole run, on a socket in a private folder of its own.
struct Server {
  boost::asio::io_context io;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work{io.get_executor()};
  std::string folder;
  std::string path;
  std::unique_ptr<services::SocketService> service;
  std::thread runner;

  Server() {
    std::string pattern = (std::filesystem::temp_directory_path() / "orvelxr_fuzz_XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    folder = pattern;
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(server().folder, ignored);
    });
    path = folder + "/link.sock";
    services::SocketServiceOptions options;
    options.socket_path = path;
    service = std::make_unique<services::SocketService>(io.get_executor(), options);
    service->client_messages(services::EventSink<ipc_messages::ClientMessage>(
        {[](const ipc_messages::ClientMessage&) { return true; },
         [](std::string_view) { return true; }}));
    runner = std::thread([this] { io.run(); });
    if (!service->start_server()) std::abort();
  }
};

Server& server() {
  static Server* s = new Server();  // lives to the end: the loop may still be closing
  return *s;
}

int connect_to(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
    // An interrupted connect goes on in the background; EISCONN then says it got through.
    if (errno == EISCONN) return fd;
    ::usleep(1000);
  }
  ::close(fd);
  return -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto& s = server();
  auto input = fuzz::input_of(data, size);
  const std::size_t chunk = std::size_t{input.take_byte()} + 1;
  const int fd = connect_to(s.path);
  if (fd < 0) std::abort();
  bool open = true;
  for (std::size_t at = 0; open && at < input.bytes.size();) {
    const auto part = input.bytes.subspan(at, std::min(chunk, input.bytes.size() - at));
    const auto sent = ::send(fd, part.data(), part.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    open = sent > 0;
    if (open) at += static_cast<std::size_t>(sent);
  }
  ::shutdown(fd, SHUT_WR);
  // The server closes its side once it has read to the end (or refused a line): wait for that.
  // libFuzzer's timeout alarm interrupts poll and read (EINTR), which says nothing of the server;
  // only the deadline passing does.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  char sink[256];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) fuzz::fail_property();  // the server hangs on this input
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno != EINTR) fuzz::fail_property();
    if (ready <= 0) continue;
    const auto got = ::read(fd, sink, sizeof sink);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
  }
  ::close(fd);
  return 0;
}
