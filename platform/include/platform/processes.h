#pragma once
// Starting programs: always with an argument vector, never through a shell.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <tl/expected.hpp>

namespace platform {

/// Why a program did not start; `message` is the system's text.
struct SpawnError {
  int code = 0;  // errno
  std::string message;
};

/// Starts `argv[0]` (looked up in $PATH when it has no '/') with `argv`, in `working_dir` when
/// given, with standard input from /dev/null. Does not wait for it; its exit is collected in
/// the background. Returns its process id.
tl::expected<std::uint32_t, SpawnError> spawn_detached(
    const std::vector<std::string>& argv, const std::optional<std::string>& working_dir = {});

/// Runs a program with administrator rights through pkexec, which asks the user. The program
/// must be an absolute path to a regular file owned by root and writable by nobody else, so no
/// user-writable file is ever run elevated. Fails with a text when pkexec is missing or the file
/// does not qualify; does not wait for the program.
tl::expected<std::uint32_t, std::string> spawn_elevated(const std::string& program,
                                                        const std::vector<std::string>& arguments,
                                                        const std::optional<std::string>& working_dir);

}  // namespace platform
