#include "platform/processes.h"

#include <cerrno>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform {

Result<std::uint32_t> spawn_detached(const std::vector<std::string>& argv,
                                     const std::optional<std::string>& working_dir) {
  if (argv.empty() || argv.front().empty()) return fail(ErrorKind::Failed, "no program", EINVAL);
  std::vector<char*> args;
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // Our own descriptors (the UI link's sockets among them) stay ours.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  if (working_dir) posix_spawn_file_actions_addchdir_np(&actions, working_dir->c_str());
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // Its own session, so that it outlives us and no signal of our terminal reaches it.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);

  pid_t pid = 0;
  const int result = posix_spawnp(&pid, args.front(), &actions, &attributes, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (result != 0)
    return fail(result == ENOENT ? ErrorKind::NotFound : ErrorKind::Failed, std::strerror(result),
                result);
  std::thread([pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return static_cast<std::uint32_t>(pid);
}

}  // namespace platform
