#pragma once
// A stand-in for the UI's link server: a Unix socket in a private temporary folder that accepts
// one renderer at a time, reads its lines and writes raw bytes to it. Every wait is bounded.

#include <poll.h>
#include <sys/socket.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/local_socket.h"
#include "shared/test_support/temp_folder.h"

namespace xr_stage::testing {

class UiTestServer {
 public:
  ~UiTestServer() { stop(); }
  const std::string& path() const { return path_; }

  void listen() {
    if (auto opened = platform::LocalListener::open(path_, 4))
      listener_.emplace(std::move(*opened));
  }
  /// Closes the listener and the client, as a UI that quits.
  void stop() {
    drop_client();
    listener_.reset();
  }
  bool accept(std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    if (!listener_) return false;
    auto accepted = listener_->accept(timeout);
    buffer_.clear();
    if (!accepted) return false;
    client_ = std::move(*accepted);
    return true;
  }
  void drop_client() { client_ = platform::LocalSocket(); }
  void write(const std::string& bytes) {
    ::send(client_.fd(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
  }
  /// Writes what the socket takes now, without waiting; the bytes taken.
  std::size_t try_write(const std::string& bytes) {
    const ssize_t n = ::send(client_.fd(), bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    return n > 0 ? static_cast<std::size_t>(n) : 0;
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
      pollfd p{client_.fd(), POLLIN, 0};
      if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) != 1) break;
      char chunk[4096];
      const ssize_t n = ::recv(client_.fd(), chunk, sizeof chunk, 0);
      if (n <= 0) break;
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
    return lines;
  }

 private:
  test_support::TempFolder folder_;
  std::string path_ = (folder_ / "orvelxr.sock").string();
  std::optional<platform::LocalListener> listener_;
  platform::LocalSocket client_;
  std::string buffer_;
};

}  // namespace xr_stage::testing
