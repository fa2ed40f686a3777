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

}  // namespace platform
