#include "platform/processes.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>

#include "platform/applications.h"

extern char** environ;

namespace platform {
namespace {

// A file may run elevated only when nobody but root can have changed it or its folder.
std::optional<std::string> unsafe_to_elevate(const std::string& program) {
  namespace fs = std::filesystem;
  if (program.empty() || program.front() != '/') return "the program path is not absolute";
  const fs::path path = fs::path(program).lexically_normal();
  for (fs::path at = path; !at.empty(); at = at.parent_path()) {
    struct stat info {};
    if (::lstat(at.c_str(), &info) != 0) return fmt::format("{} cannot be read", at.string());
    if (at == path && !S_ISREG(info.st_mode)) return fmt::format("{} is not a regular file", program);
    if (info.st_uid != 0) return fmt::format("{} is not owned by root", at.string());
    const bool sticky_folder = S_ISDIR(info.st_mode) && (info.st_mode & S_ISVTX) != 0;
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0 && !sticky_folder) {
      return fmt::format("{} can be changed by other users", at.string());
    }
    if (at == at.parent_path()) break;
  }
  return std::nullopt;
}

}  // namespace

tl::expected<std::uint32_t, SpawnError> spawn_detached(const std::vector<std::string>& argv,
                                                       const std::optional<std::string>& working_dir) {
  if (argv.empty() || argv.front().empty()) return tl::unexpected(SpawnError{EINVAL, "no program"});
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
  if (result != 0) return tl::unexpected(SpawnError{result, std::strerror(result)});
  std::thread([pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return static_cast<std::uint32_t>(pid);
}

tl::expected<std::uint32_t, std::string> spawn_elevated(const std::string& program,
                                                        const std::vector<std::string>& arguments,
                                                        const std::optional<std::string>& working_dir) {
  auto pkexec = find_program("pkexec");
  if (!pkexec) return tl::unexpected(std::string("running as administrator is not available: pkexec is missing"));
  if (auto reason = unsafe_to_elevate(program)) return tl::unexpected(*reason);
  std::vector<std::string> argv{*pkexec, program};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  // pkexec starts the program in root's home folder whatever ours is; the folder is still
  // checked to exist so that a wrong call fails here.
  if (working_dir && !std::filesystem::is_directory(*working_dir)) {
    return tl::unexpected(fmt::format("{} is not a folder", *working_dir));
  }
  auto started = spawn_detached(argv);
  if (!started) return tl::unexpected(started.error().message);
  return *started;
}

}  // namespace platform
