#include "shared/test_support/xterm.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "shared/test_support/eventually.h"
#include "shared/test_support/xvfb_server.h"

extern char** environ;

namespace test_support {
namespace {

// Starts `args` with standard output into `out` (when not -1) and standard error dropped.
pid_t spawn(std::vector<std::string> args, int out) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (out >= 0) posix_spawn_file_actions_adddup2(&actions, out, 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return spawned == 0 ? pid : 0;
}

// The first window id that `xdotool search` prints for the title; 0 when none.
unsigned long search(const std::string& title) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return 0;
  const pid_t pid =
      spawn({"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"}, fds[1]);
  close(fds[1]);
  std::string text;
  char buffer[256];
  for (ssize_t n; pid != 0 && (n = read(fds[0], buffer, sizeof buffer)) > 0;)
    text.append(buffer, n);
  close(fds[0]);
  int status = 0;
  if (pid != 0) waitpid(pid, &status, 0);
  try {
    return text.empty() ? 0 : std::stoul(text);
  } catch (const std::exception&) {
    return 0;
  }
}

}  // namespace

bool Xterm::installed() { return on_path("xterm") && on_path("xdotool"); }

std::unique_ptr<Xterm> Xterm::start(const std::string& title, const std::filesystem::path& folder) {
  const pid_t pid = spawn({"xterm", "-title", title, "-geometry", "80x10+0+0", "-e", "sh", "-c",
                           "cd \"$0\" && exec sh", folder.string()},
                          -1);
  if (pid == 0) return nullptr;
  return std::unique_ptr<Xterm>(new Xterm(pid, title));
}

Xterm::~Xterm() {
  kill(pid_, SIGTERM);
  int status = 0;
  waitpid(pid_, &status, 0);
}

unsigned long Xterm::window(std::chrono::milliseconds limit) const {
  unsigned long found = 0;
  eventually([&] { return (found = search(title_)) != 0; }, limit);
  return found;
}

}  // namespace test_support
