#pragma once
// A stand-in for the UI's link server: a Unix socket in a private temporary folder that accepts
// one renderer at a time, reads its lines and writes raw bytes to it. Every wait is bounded.

#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace xr_stage::testing {

class UiTestServer {
 public:
  UiTestServer() {
    char folder[] = "/tmp/ui-link-test-XXXXXX";
    folder_ = ::mkdtemp(folder);
    path_ = folder_ + "/orvelxr.sock";
  }
  ~UiTestServer() {
    stop();
    std::filesystem::remove_all(folder_);
  }
  const std::string& path() const { return path_; }

  void listen() {
    listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path_.data(), path_.size());
    ::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    ::listen(listener_, 4);
  }
  /// Closes the listener and the client, as a UI that quits.
  void stop() {
    drop_client();
    if (listener_ >= 0) ::close(listener_);
    listener_ = -1;
    ::unlink(path_.c_str());
  }
  bool accept(std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    pollfd p{listener_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(timeout.count())) != 1) return false;
    client_ = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    buffer_.clear();
    return client_ >= 0;
  }
  void drop_client() {
    if (client_ >= 0) ::close(client_);
    client_ = -1;
  }
  void write(const std::string& bytes) {
    ::send(client_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  }
  /// The next `count` lines (with their line feeds), or fewer when the time runs out.
  std::vector<std::string> read_lines(std::size_t count,
                                      std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    std::vector<std::string> lines;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (lines.size() < count) {
      if (auto at = buffer_.find('\n'); at != std::string::npos) {
        lines.push_back(buffer_.substr(0, at + 1));
        buffer_.erase(0, at + 1);
        continue;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      pollfd p{client_, POLLIN, 0};
      if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) != 1) break;
      char chunk[4096];
      const ssize_t n = ::recv(client_, chunk, sizeof chunk, 0);
      if (n <= 0) break;
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
    return lines;
  }

 private:
  std::string folder_;
  std::string path_;
  int listener_ = -1;
  int client_ = -1;
  std::string buffer_;
};

}  // namespace xr_stage::testing
