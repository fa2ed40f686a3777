#pragma once
// A private Xvfb for tests that need a display: it picks a free display number itself
// (-displayfd), and is stopped by its process id when the object goes. While it lives, DISPLAY
// names it and XDG_RUNTIME_DIR is a private folder of this run.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace engine::testing {

class XvfbServer {
 public:
  /// Starts Xvfb with one screen of this geometry; none when it cannot start within 10 s.
  static std::unique_ptr<XvfbServer> start(const std::string& geometry = "1920x1080x24") {
    int fds[2];
    if (pipe(fds) != 0) return nullptr;
    const std::string fd_text = std::to_string(fds[1]);
    std::vector<std::string> args{"Xvfb", "-displayfd", fd_text, "-screen", "0", geometry,
                                  "-nolisten", "tcp", "-noreset"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, "Xvfb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (rc != 0) {
      close(fds[0]);
      return nullptr;
    }
    std::unique_ptr<XvfbServer> server(new XvfbServer(pid));
    // The server writes its display number and a line end once it accepts connections.
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd p{fds[0], POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char c = 0;
      if (read(fds[0], &c, 1) != 1) break;
      if (c == '\n') break;
      number.push_back(c);
    }
    close(fds[0]);
    if (number.empty()) return nullptr;
    server->display_ = ":" + number;
    server->previous_display_ = getenv_copy("DISPLAY");
    server->previous_runtime_ = getenv_copy("XDG_RUNTIME_DIR");
    char folder[] = "/tmp/orvel-xdg-XXXXXX";
    if (mkdtemp(folder)) server->runtime_dir_ = folder;
    server->env_set_ = true;
    setenv("DISPLAY", server->display_.c_str(), 1);
    if (!server->runtime_dir_.empty()) setenv("XDG_RUNTIME_DIR", folder, 1);
    return server;
  }

  ~XvfbServer() {
    if (env_set_) {
      restore("DISPLAY", previous_display_);
      restore("XDG_RUNTIME_DIR", previous_runtime_);
    }
    kill(pid_, SIGTERM);
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!runtime_dir_.empty()) {
      std::error_code ignored;
      std::filesystem::remove_all(runtime_dir_, ignored);
    }
  }
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  const std::string& display() const { return display_; }

 private:
  explicit XvfbServer(pid_t pid) : pid_(pid) {}
  static std::optional<std::string> getenv_copy(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::optional<std::string>(v) : std::nullopt;
  }
  static void restore(const char* name, const std::optional<std::string>& value) {
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }

  pid_t pid_;
  bool env_set_ = false;
  std::string display_;
  std::string runtime_dir_;
  std::optional<std::string> previous_display_;
  std::optional<std::string> previous_runtime_;
};

}  // namespace engine::testing
