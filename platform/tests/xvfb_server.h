#pragma once
// An Xvfb server of the test's own, on a display number the server picks itself.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace platform::testing {

class XvfbServer {
 public:
  /// Whether an Xvfb executable is on the PATH.
  static bool installed() {
    const char* path = std::getenv("PATH");
    std::string_view rest = path != nullptr ? path : "/usr/bin:/bin";
    while (!rest.empty()) {
      const auto colon = rest.find(':');
      const std::string dir(rest.substr(0, colon));
      if (!dir.empty() && access((dir + "/Xvfb").c_str(), X_OK) == 0) return true;
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 1);
    }
    return false;
  }

  /// Starts Xvfb with one 1920x1080 screen and the `extra` arguments (such as "-extension",
  /// "MIT-SHM" to switch one off); null when it does not start.
  static std::unique_ptr<XvfbServer> start(const std::vector<std::string>& extra = {}) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return nullptr;
    // The write end must survive exec: Xvfb writes its display number there.
    fcntl(fds[1], F_SETFD, 0);
    const std::string fd_text = std::to_string(fds[1]);
    // Without -noreset the server resets whenever its last client leaves, which drops the root
    // window's properties and refuses connections meanwhile.
    std::vector<const char*> argv = {"Xvfb",         "-displayfd", fd_text.c_str(), "-screen",
                                     "0",            "1920x1080x24", "-nolisten",   "tcp",
                                     "-noreset"};
    for (const auto& arg : extra) argv.push_back(arg.c_str());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, "Xvfb", &actions, nullptr,
                                     const_cast<char* const*>(argv.data()), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (spawned != 0) {
      close(fds[0]);
      return nullptr;
    }
    std::unique_ptr<XvfbServer> server(new XvfbServer(pid));
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char c = 0;
    while (poll(&p, 1, 10000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) return nullptr;  // the destructor stops it
    server->display_ = ":" + number;
    return server;
  }

  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;
  ~XvfbServer() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    // A server that does not end within 5 s (a loaded machine, a start cut short) is killed.
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        kill(pid_, SIGKILL);
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  /// The display name, such as ":3".
  const std::string& display() const { return display_; }
  /// The server's process, for a benchmark that reads its CPU time.
  pid_t pid() const { return pid_; }

 private:
  explicit XvfbServer(pid_t pid) : pid_(pid) {}
  pid_t pid_ = 0;
  std::string display_;
};

}  // namespace platform::testing
