#pragma once
// Runs one of our programs as a child process with its standard output and error on pipes, so a
// test can wait for lines, send signals and read the exit status.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace test_support {

/// A private folder for one test's process and the environment that points the process at it.
struct Sandbox {
  std::filesystem::path dir;
  std::map<std::string, std::string> env;
};

/// A fresh folder `name` in the temporary folder, with a private runtime folder inside; the
/// environment puts the configuration and the runtime folder there and selects the fake
/// platform without a display or a logging filter.
inline Sandbox make_sandbox(const std::string& name) {
  namespace fs = std::filesystem;
  Sandbox box{fs::temp_directory_path() / name, {}};
  fs::remove_all(box.dir);
  fs::create_directories(box.dir / "runtime");
  fs::permissions(box.dir / "runtime", fs::perms::owner_all);
  box.env = {{"XDG_CONFIG_HOME", (box.dir / "config").string()},
             {"XDG_RUNTIME_DIR", (box.dir / "runtime").string()},
             {"ORVELXR_PLATFORM", "fake"},
             {"DISPLAY", ""},
             {"ORVELXR_LOG", ""}};
  return box;
}

class ChildProcess {
 public:
  /// Starts the program with `args` (without the program name) and the test's environment with
  /// `env` set on top ("" as a value removes the variable). Standard input is empty unless
  /// `piped_input`, when `write_input` feeds it.
  ChildProcess(const std::string& program, const std::vector<std::string>& args,
               const std::map<std::string, std::string>& env = {}, bool piped_input = false) {
    int out[2], err[2], in[2] = {-1, -1};
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return;
    if (piped_input && pipe2(in, O_CLOEXEC) != 0) return;
    std::vector<std::string> words{program};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    std::map<std::string, std::string> vars;
    for (char** e = environ; *e; ++e) {
      std::string kv(*e);
      const auto eq = kv.find('=');
      if (eq != std::string::npos) vars[kv.substr(0, eq)] = kv.substr(eq + 1);
    }
    for (const auto& [k, v] : env) {
      if (v.empty()) {
        vars.erase(k);
      } else {
        vars[k] = v;
      }
    }
    std::vector<std::string> env_words;
    for (const auto& [k, v] : vars) env_words.push_back(k + "=" + v);
    std::vector<char*> envp;
    for (auto& w : env_words) envp.push_back(w.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    if (piped_input) {
      posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    } else {
      posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    }
    // The program starts with the signals at their defaults, as from a shell, whatever this
    // test process ignores.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    const int rc =
        posix_spawn(&pid_, program.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    close(err[1]);
    if (piped_input) {
      close(in[0]);
      in_fd_ = in[1];
    }
    out_fd_ = out[0];
    err_fd_ = err[0];
    if (rc != 0) pid_ = -1;
  }
  ~ChildProcess() {
    if (pid_ > 0 && !status_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (out_fd_ >= 0) close(out_fd_);
    if (err_fd_ >= 0) close(err_fd_);
    if (in_fd_ >= 0) close(in_fd_);
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return pid_ > 0; }
  /// The process id, for a benchmark that reads its CPU time.
  pid_t pid() const { return pid_; }
  /// Writes to the piped standard input; false when it cannot take all of `text`.
  bool write_input(const std::string& text) const {
    if (in_fd_ < 0) return false;
    return ::write(in_fd_, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  }
  /// Ends the piped standard input.
  void close_input() {
    if (in_fd_ >= 0) close(in_fd_);
    in_fd_ = -1;
  }
  /// Closes the reading end of standard output, as a reader that goes away.
  void close_output() {
    if (out_fd_ >= 0) close(out_fd_);
    out_fd_ = -1;
  }
  void signal(int number) const { kill(pid_, number); }

  /// Reads until standard output holds `text` or `timeout` passes.
  bool wait_for_output(const std::string& text, std::chrono::milliseconds timeout) {
    return wait_for(out_, text, timeout);
  }
  /// Reads until standard error holds `text` or `timeout` passes.
  bool wait_for_error(const std::string& text, std::chrono::milliseconds timeout) {
    return wait_for(err_, text, timeout);
  }

  /// The exit status once the process ended within `timeout` (a signal gives 128 + its number).
  std::optional<int> wait(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!status_) {
      int status = 0;
      const pid_t r = waitpid(pid_, &status, WNOHANG);
      if (r == pid_) {
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        break;
      }
      if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
      pump(std::chrono::steady_clock::now() + std::chrono::milliseconds(5));
    }
    // Whatever is still in the pipes.
    while (pump(std::chrono::steady_clock::now() + std::chrono::milliseconds(20))) {
    }
    return status_;
  }

  const std::string& out() const { return out_; }
  const std::string& err() const { return err_; }

 private:
  bool wait_for(const std::string& read, const std::string& text,
                std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (read.find(text) == std::string::npos) {
      if (!pump(deadline)) return read.find(text) != std::string::npos;
    }
    return true;
  }
  // Reads what arrives on either pipe until the deadline; false once nothing more can come.
  bool pump(std::chrono::steady_clock::time_point deadline) {
    if (out_fd_ < 0 && err_fd_ < 0) return false;
    pollfd fds[2] = {{out_fd_, POLLIN, 0}, {err_fd_, POLLIN, 0}};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    if (poll(fds, 2, static_cast<int>(left.count())) <= 0) return false;
    char buffer[4096];
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        (i == 0 ? out_ : err_).append(buffer, static_cast<std::size_t>(n));
      } else {
        // End of this pipe: stop polling it.
        (i == 0 ? out_fd_ : err_fd_) = -1;
        close(fds[i].fd);
      }
    }
    return out_fd_ >= 0 || err_fd_ >= 0;
  }

  pid_t pid_ = -1;
  int out_fd_ = -1;
  int err_fd_ = -1;
  int in_fd_ = -1;
  std::string out_;
  std::string err_;
  std::optional<int> status_;
};

}  // namespace test_support
